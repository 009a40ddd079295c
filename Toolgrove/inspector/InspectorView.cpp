#include "inspector/InspectorView.h"

#include "groups/GroupEditorView.h"
#include "inspector/CommandSamples.h"
#include "inspector/NoteEditorView.h"
#include "inspector/ProminentButton.h"
#include "inspector/TextBlock.h"
#include "manual/ManualViewer.h"
#include "platform/FileManager.h"
#include "store/GroveStore.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "widgets/GrovePicker.h"
#include "widgets/Hairline.h"
#include "widgets/IconButton.h"
#include "widgets/PlainButton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long the copy button confirms a copy.
constexpr int copiedMilliseconds = 1600;

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    result->setAccessibleName(text);
    Theme::setForeground(result, color);
    return result;
}

QLabel* mutedLabel(const QString& text, int pixelSize, QWidget* parent) {
    return label(text, Theme::font(pixelSize), Theme::muted(), parent);
}

// A holder with `top` pixels above `child`; hiding the holder hides the space too.
QWidget* withSpaceAbove(QWidget* child, int top, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(0);
    child->setParent(holder);
    layout->addWidget(child);
    return holder;
}

// The frame every section shares: 24 above, a hairline, the title and the content.
QWidget* section(const QString& title, QWidget* parent, QLabel** titleLabel, QVBoxLayout** content) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Hairline(Qt::Horizontal, holder));
    layout->addSpacing(9 + 9);
    QLabel* heading = label(title, Theme::font(11, QFont::Medium), Theme::muted(), holder);
    layout->addWidget(heading);
    layout->addSpacing(9);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body);
    if (titleLabel)
        *titleLabel = heading;
    *content = body;
    return holder;
}

void copyToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

InspectorView::InspectorView(GroveStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    Theme::setBackground(this, Theme::paper());
    Theme::setForeground(this, Theme::ink());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    auto* rule = new QWidget(this);
    auto* ruleLayout = new QHBoxLayout(rule);
    ruleLayout->setContentsMargins(24, 0, 24, 0);
    ruleLayout->addWidget(new Hairline(Qt::Horizontal, rule));
    layout->addWidget(rule);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Theme::setBackground(m_scroll->viewport(), Theme::paper());
    auto* content = new QWidget(m_scroll);
    Theme::setBackground(content, Theme::paper());
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 0, 24, 28);
    stack->setSpacing(0);
    stack->addWidget(buildSummary());
    stack->addWidget(buildCategorySection());
    stack->addWidget(buildGroupSection());
    stack->addWidget(buildPathSection());
    stack->addWidget(buildSampleSection());
    stack->addWidget(buildManualLink());
    stack->addStretch(1);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);

    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(copiedMilliseconds);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] { setCopied(false); });
    connect(&store, &GroveStore::libraryChanged, this, &InspectorView::showLibrary);

    showCommand();
}

QWidget* InspectorView::buildHeader() {
    auto* header = new QWidget(this);
    header->setFixedHeight(67);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(8);
    row->addWidget(label(u"命令详情"_s, Theme::font(11, QFont::Medium), Theme::muted(), header));
    row->addStretch(1);
    m_star = new IconButton(u"star"_s, 15, Theme::accentInk(), QSize(26, 26), header);
    m_star->setToolTip(u"收藏 / 取消收藏"_s);
    m_star->setAccessibleName(u"收藏 / 取消收藏"_s);
    row->addWidget(m_star);
    connect(m_star, &QAbstractButton::clicked, this, [this] { m_store.toggleFavorite(m_command.name); });
    return header;
}

QWidget* InspectorView::buildSummary() {
    auto* summary = new QWidget(this);
    auto* stack = new QVBoxLayout(summary);
    stack->setContentsMargins(0, 28, 0, 0);
    stack->setSpacing(0);

    m_tile = new QLabel(summary);
    m_tile->setObjectName(u"categoryTile"_s);
    m_tile->setFixedSize(50, 50);
    m_tile->setAlignment(Qt::AlignCenter);
    m_tile->setStyleSheet(
        u"QLabel#categoryTile { background: %1; border-radius: 12px; }"_s.arg(Theme::selectionPaper().name()));
    stack->addWidget(m_tile, 0, Qt::AlignLeft);

    stack->addSpacing(18);
    m_name = new TextBlock(Theme::font(35, QFont::Medium, Theme::Design::monospaced), Theme::ink(), summary);
    m_name->setMaximumLines(2, 18);
    m_name->setAccessibleName(u"命令名称"_s);
    stack->addWidget(m_name);

    stack->addSpacing(8);
    auto* sourceRow = new QHBoxLayout();
    sourceRow->setSpacing(6);
    m_source = mutedLabel({}, 10, summary);
    m_source->setAccessibleName(u"命令来源"_s);
    sourceRow->addWidget(m_source);
    m_builtin = mutedLabel(u"· Shell 内建"_s, 10, summary);
    sourceRow->addWidget(m_builtin);
    sourceRow->addStretch(1);
    stack->addLayout(sourceRow);

    stack->addSpacing(24);
    m_purpose = new TextBlock(Theme::font(16), Theme::ink(), summary);
    m_purpose->setLineSpacing(6);
    m_purpose->setAccessibleName(u"用途说明"_s);
    stack->addWidget(m_purpose);

    stack->addSpacing(12);
    auto* sourceLine = new QHBoxLayout();
    sourceLine->setSpacing(4);
    auto* book = new QLabel(summary);
    book->setPixmap(Icons::pixmap(u"text.book.closed"_s, 9, Theme::muted(), devicePixelRatioF()));
    sourceLine->addWidget(book);
    m_summarySource = mutedLabel({}, 9, summary);
    m_summarySource->setAccessibleName(u"说明来源"_s);
    sourceLine->addWidget(m_summarySource);
    m_noteButton = new PlainButton(u"编辑"_s, Theme::font(9), Theme::accentInk(), summary);
    m_noteButton->setPadding(QMargins(2, 1, 2, 1));
    sourceLine->addWidget(m_noteButton);
    sourceLine->addStretch(1);
    stack->addLayout(sourceLine);
    connect(m_noteButton, &QAbstractButton::clicked, this, &InspectorView::openNoteEditor);

    stack->addSpacing(22);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    m_copy = new ProminentButton(u"复制命令"_s, Theme::font(11), summary);
    m_copy->setSymbol(u"doc.on.doc"_s, 11);
    m_copy->setPadding(QMargins(10, 5, 10, 5));
    m_copy->setAutoDefault(false);
    m_copy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    actions->addWidget(m_copy, 1);
    m_book = new IconButton(u"book"_s, 13, Theme::ink(), QSize(26, 24), summary);
    m_book->setBordered(true);
    m_book->setToolTip(u"阅读本地手册"_s);
    m_book->setAccessibleName(u"阅读本地手册"_s);
    actions->addWidget(m_book);
    stack->addLayout(actions);
    connect(m_copy, &QAbstractButton::clicked, this, &InspectorView::copyName);
    connect(m_book, &QAbstractButton::clicked, this, &InspectorView::openManual);
    return summary;
}

QWidget* InspectorView::buildCategorySection() {
    QVBoxLayout* body = nullptr;
    QWidget* holder = section(u"用途分类"_s, this, nullptr, &body);
    m_category = new GrovePicker(u"用途分类"_s, holder);
    QList<GroveChoice> choices;
    for (const CommandCategory category : CommandCategories::allCases)
        choices.append({rawValue(category), title(category), symbol(category)});
    m_category->setChoices(choices);
    body->addWidget(m_category, 0, Qt::AlignLeft);
    connect(m_category, &GrovePicker::picked, this, [this](const QVariant& value) {
        const std::optional<CommandCategory> category = CommandCategories::fromRawValue(value.toString());
        if (!category)
            return;
        // Even the automatic category is stored: the user chose it.
        m_store.updateLibrary([&](LibraryState& library) { library.categories.insert(m_command.name, *category); });
    });

    m_restoreCategory = new PlainButton(u"恢复自动分类"_s, Theme::font(10), Theme::accentInk(), holder);
    m_restoreCategory->setPadding(QMargins(0, 2, 2, 2));
    body->addWidget(withSpaceAbove(m_restoreCategory, 9, holder), 0, Qt::AlignLeft);
    connect(m_restoreCategory, &QAbstractButton::clicked, this, [this] {
        m_store.updateLibrary([&](LibraryState& library) { library.categories.remove(m_command.name); });
    });
    return holder;
}

QWidget* InspectorView::buildGroupSection() {
    QVBoxLayout* body = nullptr;
    QWidget* holder = section(u"加入我的分组"_s, this, nullptr, &body);
    m_groupsHint = mutedLabel(u"按项目或使用场景，把命令放进自己的工具箱。"_s, 11, holder);
    m_groupsHint->setWordWrap(true);
    body->addWidget(m_groupsHint);
    m_groupList = new QWidget(holder);
    m_groupLayout = new QVBoxLayout(m_groupList);
    m_groupLayout->setContentsMargins(0, 0, 0, 0);
    m_groupLayout->setSpacing(6); // 3 above and below each box
    body->addWidget(m_groupList);
    body->addSpacing(7);
    m_newGroup = new PlainButton(u"新建分组"_s, Theme::font(11), Theme::accentInk(), holder);
    m_newGroup->setSymbol(u"plus"_s, 11);
    m_newGroup->setPadding(QMargins(0, 2, 2, 2));
    body->addWidget(m_newGroup, 0, Qt::AlignLeft);
    connect(m_newGroup, &QAbstractButton::clicked, this, &InspectorView::openGroupEditor);
    return holder;
}

QWidget* InspectorView::buildPathSection() {
    QVBoxLayout* body = nullptr;
    QWidget* holder = section(u"命令位置"_s, this, &m_pathsTitle, &body);
    m_builtinAlso = mutedLabel(u"同时存在 Shell 内建实现；Shell 的解析优先级以实际会话为准。"_s, 10, holder);
    m_builtinAlso->setWordWrap(true);
    body->addWidget(m_builtinAlso);
    m_builtinOnly = mutedLabel(u"Shell 内建命令，无独立可执行文件。"_s, 11, holder);
    m_builtinOnly->setWordWrap(true);
    body->addWidget(m_builtinOnly);
    m_pathList = new QWidget(holder);
    m_pathLayout = new QVBoxLayout(m_pathList);
    m_pathLayout->setContentsMargins(0, 0, 0, 0);
    m_pathLayout->setSpacing(0);
    body->addWidget(m_pathList);

#ifdef Q_OS_MACOS
    const QString revealTitle = u"在 Finder 中显示"_s;
#else
    const QString revealTitle = u"在文件管理器中显示"_s;
#endif
    m_reveal = new PlainButton(revealTitle, Theme::font(10), Theme::accentInk(), holder);
    m_reveal->setSymbol(u"arrow.up.forward.square"_s, 10);
    m_reveal->setPadding(QMargins(0, 2, 2, 2));
    m_revealHolder = withSpaceAbove(m_reveal, 4, holder);
    body->addWidget(m_revealHolder, 0, Qt::AlignLeft);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (!m_command.paths.isEmpty())
            FileManager::showItems(m_command.paths.constFirst());
    });
    return holder;
}

QWidget* InspectorView::buildSampleSection() {
    QVBoxLayout* body = nullptr;
    m_sampleSection = section(u"用法一瞥"_s, this, nullptr, &body);
    auto* box = new QFrame(m_sampleSection);
    box->setObjectName(u"sampleBox"_s);
    box->setStyleSheet(u"QFrame#sampleBox { background: %1; border-radius: 5px; }"_s.arg(Theme::rail().name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    m_sample = new TextBlock(Theme::font(11, QFont::Normal, Theme::Design::monospaced), Theme::ink(), box);
    m_sample->setAccessibleName(u"示例命令"_s);
    row->addWidget(m_sample, 1);
    m_sampleCopy = new IconButton(u"doc.on.doc"_s, 11, Theme::muted(), QSize(20, 20), box);
    m_sampleCopy->setToolTip(u"复制示例"_s);
    m_sampleCopy->setAccessibleName(u"复制示例"_s);
    row->addWidget(m_sampleCopy, 0, Qt::AlignTop);
    body->addWidget(box);
    body->addSpacing(4);
    body->addWidget(mutedLabel(u"示例仅供参考，不会自动执行。"_s, 9, m_sampleSection));
    connect(m_sampleCopy, &QAbstractButton::clicked, this, [this] { copyToClipboard(m_sample->text()); });
    return m_sampleSection;
}

QWidget* InspectorView::buildManualLink() {
    auto* holder = new QWidget(this);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_manualButton = new PlainButton(u"阅读完整本地手册"_s, Theme::font(11), Theme::accentInk(), holder);
    m_manualButton->setSymbol(u"arrow.up.right"_s, 11);
    m_manualButton->setPadding(QMargins(0, 2, 2, 2));
    m_manualLink = withSpaceAbove(m_manualButton, 26, holder);
    stack->addWidget(m_manualLink, 0, Qt::AlignLeft);
    connect(m_manualButton, &QAbstractButton::clicked, this, &InspectorView::openManual);

    auto* missing = new TextBlock(Theme::font(10), Theme::muted(), holder);
    missing->setLineSpacing(4);
    missing->setText(u"本机未找到此命令的手册；可补充自己的用途说明。"_s);
    missing->setAccessibleName(missing->text());
    m_noManual = withSpaceAbove(missing, 24, holder);
    stack->addWidget(m_noManual);
    return holder;
}

void InspectorView::setCommand(const CommandRecord& command) {
    const bool otherCommand = command.name != m_command.name;
    m_command = command;
    if (otherCommand) {
        setCopied(false);
        m_scroll->verticalScrollBar()->setValue(0);
    }
    showCommand();
}

void InspectorView::showCommand() {
    m_name->setText(m_command.name);
    m_source->setText(m_command.source());
    m_builtin->setVisible(m_command.isBuiltin);
    m_book->setVisible(m_command.manualPath.has_value());
    m_manualLink->setVisible(m_command.manualPath.has_value());
    m_noManual->setVisible(!m_command.manualPath.has_value());

    const std::optional<QString> sample = CommandSamples::sample(m_command.name);
    m_sampleSection->setVisible(sample.has_value());
    m_sample->setText(sample.value_or(QString()));

    showPaths();
    showLibrary();
}

void InspectorView::showLibrary() {
    const LibraryState& library = m_store.library();
    const QString& name = m_command.name;
    m_star->setSymbol(library.favorites.contains(name) ? u"star.fill"_s : u"star"_s);

    const CommandCategory category = m_command.categoryIn(library);
    m_tile->setPixmap(Icons::pixmap(symbol(category), 24, Theme::accentInk(), devicePixelRatioF()));
    m_tile->setAccessibleName(title(category));

    m_purpose->setText(m_command.purposeIn(library));
    const bool hasNote = library.notes.contains(name);
    m_summarySource->setText(hasNote ? u"我的中文说明"_s : m_command.summarySource);
    const QString noteAction =
        !hasNote && m_command.summarySource == SummarySource::missing ? u"添加说明"_s : u"编辑"_s;
    m_noteButton->setText(noteAction);
    m_noteButton->setAccessibleName(noteAction);
    m_noteButton->updateGeometry();

    m_category->setSelection(rawValue(category));
    m_restoreCategory->parentWidget()->setVisible(library.categories.contains(name));

    showGroups();
}

void InspectorView::showGroups() {
    const LibraryState& library = m_store.library();
    m_groupsHint->setVisible(library.groups.isEmpty());
    m_groupList->setVisible(!library.groups.isEmpty());
    // The boxes are reused, so the one with the keyboard focus keeps it.
    while (m_groupBoxes.size() > library.groups.size())
        delete m_groupBoxes.takeLast();
    while (m_groupBoxes.size() < library.groups.size()) {
        auto* box = new QCheckBox(m_groupList);
        box->setFont(Theme::font(12));
        m_groupLayout->addWidget(box);
        box->show(); // at once, not when the layout gets to it
        m_groupBoxes.append(box);
        connect(box, &QCheckBox::clicked, this, [this, box] {
            const QUuid group = box->property("group").toUuid();
            m_store.updateLibrary([&](LibraryState& state) { state.toggleMembership(m_command.name, group); });
        });
    }
    for (qsizetype i = 0; i < library.groups.size(); ++i) {
        const CommandGroup& group = library.groups.at(i);
        QCheckBox* box = m_groupBoxes.at(i);
        box->setText(group.name);
        box->setAccessibleName(group.name);
        box->setProperty("group", group.id);
        box->setChecked(group.members.contains(m_command.name));
    }
    keepTabOrder();
}

void InspectorView::showPaths() {
    const QStringList& paths = m_command.paths;
    const QString heading = paths.size() >= 2 ? u"命令位置 · %1 个"_s.arg(paths.size()) : u"命令位置"_s;
    m_pathsTitle->setText(heading);
    m_pathsTitle->setAccessibleName(heading);
    m_builtinAlso->setVisible(m_command.isBuiltin && !paths.isEmpty());
    m_builtinOnly->setVisible(paths.isEmpty());
    m_revealHolder->setVisible(!paths.isEmpty());
    if (m_pathsShown && paths == m_shownPaths)
        return;
    m_pathsShown = true;
    m_shownPaths = paths;

    m_pathCopies.clear();
    while (QLayoutItem* item = m_pathLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        auto* row = new QWidget(m_pathList);
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 5, 0, 5);
        stack->setSpacing(3);
        if (paths.size() >= 2)
            stack->addWidget(
                label(i == 0 ? u"扫描环境首选"_s : u"同名路径"_s, Theme::font(9, QFont::Medium), Theme::muted(), row));
        auto* line = new QHBoxLayout();
        line->setSpacing(6);
        auto* text = new TextBlock(Theme::font(10), Theme::ink(), row);
        text->setText(path);
        text->setAccessibleName(u"命令路径"_s);
        line->addWidget(text, 1);
        auto* copy = new IconButton(u"doc.on.doc"_s, 10, Theme::muted(), QSize(18, 18), row);
        copy->setToolTip(u"复制路径"_s);
        copy->setAccessibleName(u"复制路径"_s);
        line->addWidget(copy, 0, Qt::AlignTop);
        connect(copy, &QAbstractButton::clicked, this, [path] { copyToClipboard(path); });
        stack->addLayout(line);
        m_pathLayout->addWidget(row);
        row->show(); // at once, not when the layout gets to it
        m_pathCopies.append(copy);
    }
    keepTabOrder();
}

void InspectorView::keepTabOrder() {
    // Boxes and rows made later would otherwise come last when tabbing: keep the order on screen.
    QList<QWidget*> chain{m_restoreCategory};
    chain.append(QList<QWidget*>(m_groupBoxes.cbegin(), m_groupBoxes.cend()));
    chain.append(m_newGroup);
    chain.append(QList<QWidget*>(m_pathCopies.cbegin(), m_pathCopies.cend()));
    chain.append({m_reveal, m_sampleCopy, m_manualButton});
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void InspectorView::setCopied(bool copied) {
    m_copied = copied;
    if (!copied)
        m_copiedTimer.stop();
    const QString text = copied ? u"已复制"_s : u"复制命令"_s;
    m_copy->setText(text);
    m_copy->setAccessibleName(text);
    m_copy->setSymbol(copied ? u"checkmark"_s : u"doc.on.doc"_s, 11);
}

void InspectorView::copyName() {
    copyToClipboard(m_command.name);
    setCopied(true);
    m_copiedTimer.start();
}

void InspectorView::openNoteEditor() {
    const QString name = m_command.name;
    auto* editor = new NoteEditorView(
        name, m_store.library().notes.value(name), [this, name](const QString& note) { m_store.setNote(note, name); },
        this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

void InspectorView::openManual() {
    if (!m_command.manualPath)
        return;
    auto* viewer = new ManualViewer(m_store, m_command, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
}

void InspectorView::openGroupEditor() {
    auto* editor = new GroupEditorView(
        GroupEditor{}, [this](const QString& name) { m_store.createGroup(name); }, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}
