#include "app/ContentView.h"

#include "catalog/CommandListModel.h"
#include "catalog/CommandRowDelegate.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sidebar rows carry their navigation as (kind, payload) in the item data.
constexpr int navigationKindRole = Qt::UserRole + 1;
constexpr int navigationPayloadRole = Qt::UserRole + 2;

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::rule());
    line->setPalette(palette);
    return line;
}

QLabel* mutedLabel(const QString& text = {}) {
    auto* label = new QLabel(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::muted());
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

QString grouped(qsizetype count) {
    return QLocale().toString(count);
}

} // namespace

ContentView::ContentView(GroveStore& store, QWidget* parent) : QMainWindow(parent), m_store(store) {
    setWindowTitle(u"工具林 · Toolgrove"_s);
    resize(1240, 830);
    setMinimumSize(1040, 680);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSidebar());
    layout->addWidget(divider());
    layout->addWidget(buildCatalogPane(), 1);
    layout->addWidget(divider());
    layout->addWidget(buildInspector());
    setCentralWidget(row);
    buildMenus();

    connect(&store, &GroveStore::commandsChanged, this, &ContentView::refreshSidebar);
    connect(&store, &GroveStore::categoryCountsChanged, this, &ContentView::refreshSidebar);
    connect(&store, &GroveStore::libraryChanged, this, &ContentView::refreshSidebar);
    connect(&store, &GroveStore::libraryChanged, this, &ContentView::refreshInspector);
    connect(&store, &GroveStore::navigationChanged, this, &ContentView::refreshCatalogHeader);
    connect(&store, &GroveStore::navigationChanged, this, &ContentView::highlightNavigation);
    connect(&store, &GroveStore::resultsChanged, this, &ContentView::refreshCatalogHeader);
    connect(&store, &GroveStore::resultsChanged, this, &ContentView::refreshSelection);
    connect(&store, &GroveStore::selectionChanged, this, &ContentView::refreshSelection);
    connect(&store, &GroveStore::selectionChanged, this, &ContentView::refreshInspector);
    connect(&store, &GroveStore::commandsChanged, this, &ContentView::refreshInspector);
    connect(&store, &GroveStore::progressChanged, this, [this] { m_scanStatus->setText(m_store.progress()); });
    connect(&store, &GroveStore::scanningChanged, this, [this] {
        m_scanButton->setText(m_store.scanning() ? u"停止扫描"_s : u"重新扫描"_s);
        m_rescanAction->setEnabled(!m_store.scanning());
    });
    connect(&store, &GroveStore::queryChanged, this, [this] {
        if (m_search->text() != m_store.query())
            m_search->setText(m_store.query());
    });
    connect(&store, &GroveStore::errorChanged, this, &ContentView::showError, Qt::QueuedConnection);

    refreshSidebar();
    refreshCatalogHeader();
    refreshInspector();
    m_scanStatus->setText(store.progress());
}

QWidget* ContentView::buildSidebar() {
    auto* sidebar = new QWidget;
    sidebar->setFixedWidth(218);
    sidebar->setAutoFillBackground(true);
    QPalette palette = sidebar->palette();
    palette.setColor(QPalette::Window, Theme::rail());
    palette.setColor(QPalette::Base, Theme::rail());
    sidebar->setPalette(palette);

    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(10, 14, 10, 10);
    auto* appName = new QLabel(u"工具林"_s);
    QFont heading = appName->font();
    heading.setFamilies({u"Noto Serif CJK SC"_s, heading.family()});
    heading.setPointSizeF(heading.pointSizeF() * 1.6);
    appName->setFont(heading);
    layout->addWidget(appName);

    m_sidebar = new QListWidget;
    m_sidebar->setObjectName(u"sidebar"_s);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setPalette(palette);
    layout->addWidget(m_sidebar, 1);
    connect(m_sidebar, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int kind = item->data(navigationKindRole).toInt();
        const QVariant payload = item->data(navigationPayloadRole);
        switch (static_cast<GroveNavigation::Kind>(kind)) {
        case GroveNavigation::Kind::all:
            m_store.setNavigation(GroveNavigation::all());
            break;
        case GroveNavigation::Kind::favorites:
            m_store.setNavigation(GroveNavigation::favorites());
            break;
        case GroveNavigation::Kind::category:
            m_store.setNavigation(GroveNavigation::ofCategory(static_cast<CommandCategory>(payload.toInt())));
            break;
        case GroveNavigation::Kind::group:
            m_store.setNavigation(GroveNavigation::ofGroup(payload.toUuid()));
            break;
        }
    });

    auto* newGroup = new QPushButton(u"新建分组"_s);
    connect(newGroup, &QPushButton::clicked, this, &ContentView::askForNewGroup);
    layout->addWidget(newGroup);
    m_scanStatus = mutedLabel();
    layout->addWidget(m_scanStatus);
    return sidebar;
}

QWidget* ContentView::buildCatalogPane() {
    auto* pane = new QWidget;
    pane->setMinimumWidth(410);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(18, 14, 18, 10);

    auto* header = new QHBoxLayout;
    m_title = new QLabel;
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    header->addWidget(m_title);
    m_count = mutedLabel();
    header->addWidget(m_count, 1);
    m_scanButton = new QPushButton(u"重新扫描"_s);
    connect(m_scanButton, &QPushButton::clicked, this, [this] {
        if (m_store.scanning())
            m_store.stopScan();
        else
            m_store.rescan();
    });
    header->addWidget(m_scanButton);
    layout->addLayout(header);

    m_search = new QLineEdit;
    m_search->setObjectName(u"search"_s);
    m_search->setPlaceholderText(u"搜索名称、用途、分类、来源或路径    Ctrl F"_s);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_store.setQuery(text); });
    layout->addWidget(m_search);

    m_model = new CommandListModel(m_store, this);
    m_list = new QListView;
    m_list->setObjectName(u"commandList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CommandRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_store.setSelection(current.data(CommandListModel::NameRole).toString());
    });
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        m_store.toggleFavorite(index.data(CommandListModel::NameRole).toString());
    });
    layout->addWidget(m_list, 1);
    return pane;
}

QWidget* ContentView::buildInspector() {
    m_detail = new QStackedWidget;
    m_detail->setFixedWidth(338);

    auto* placeholder = new QWidget;
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addStretch();
    auto* choose = new QLabel(u"选择一个命令"_s);
    choose->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(choose);
    auto* hint = mutedLabel(u"在这里查看用途、路径和分组。"_s);
    hint->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(hint);
    placeholderLayout->addStretch();
    m_detail->addWidget(placeholder);

    auto* inspector = new QWidget;
    auto* layout = new QVBoxLayout(inspector);
    layout->setContentsMargins(18, 18, 18, 18);
    m_name = new QLabel;
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_name);
    m_purpose = new QLabel;
    m_purpose->setWordWrap(true);
    layout->addWidget(m_purpose);

    layout->addSpacing(10);
    layout->addWidget(mutedLabel(u"我的说明"_s));
    m_note = new QLineEdit;
    m_note->setPlaceholderText(u"写一句话用途，回车保存"_s);
    connect(m_note, &QLineEdit::editingFinished, this, [this] {
        if (const auto record = m_store.selected();
            record && m_note->text() != m_store.library().notes.value(record->name))
            m_store.setNote(m_note->text(), record->name);
    });
    layout->addWidget(m_note);

    layout->addWidget(mutedLabel(u"分类"_s));
    m_category = new QComboBox;
    for (CommandCategory category : CommandCategories::allCases)
        m_category->addItem(title(category), static_cast<int>(category));
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const auto record = m_store.selected();
        if (!record)
            return;
        const auto chosen = static_cast<CommandCategory>(m_category->itemData(index).toInt());
        m_store.updateLibrary([&](LibraryState& library) {
            if (chosen == record->category)
                library.categories.remove(record->name);
            else
                library.categories.insert(record->name, chosen);
        });
    });
    layout->addWidget(m_category);

    m_facts = mutedLabel();
    m_facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_facts);

    auto* buttons = new QHBoxLayout;
    m_favorite = new QPushButton;
    connect(m_favorite, &QPushButton::clicked, this, [this] {
        if (const auto record = m_store.selected())
            m_store.toggleFavorite(record->name);
    });
    buttons->addWidget(m_favorite);
    m_manual = new QPushButton(u"查看手册"_s);
    connect(m_manual, &QPushButton::clicked, this, &ContentView::showManual);
    buttons->addWidget(m_manual);
    layout->addLayout(buttons);
    layout->addStretch();
    m_detail->addWidget(inspector);
    return m_detail;
}

void ContentView::buildMenus() {
    QMenu* file = menuBar()->addMenu(u"文件"_s);
    file->addAction(u"新建分组…"_s, this, &ContentView::askForNewGroup);
    file->addAction(u"添加命令安装目录…"_s, this, [this] { m_store.addScanDirectory(); });
    file->addSeparator();
    file->addAction(u"导入命令说明库…"_s, this, [this] { m_store.importDescriptions(); });
    file->addAction(u"导出自定义命令说明…"_s, this, [this] { m_store.exportDescriptions(); });
    file->addSeparator();
    file->addAction(u"退出"_s, QKeySequence::Quit, this, &QWidget::close);

    QMenu* commands = menuBar()->addMenu(u"命令"_s);
    commands->addAction(u"搜索命令"_s, QKeySequence::Find, this, &ContentView::focusSearch);
    m_rescanAction =
        commands->addAction(u"重新扫描命令"_s, QKeySequence(Qt::CTRL | Qt::Key_R), this, [this] { m_store.rescan(); });
}

void ContentView::focusSearch() {
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

void ContentView::refreshSidebar() {
    const auto add = [this](const QString& text, qsizetype count, GroveNavigation::Kind kind, const QVariant& payload) {
        auto* item = new QListWidgetItem(text + u"  "_s + grouped(count), m_sidebar);
        item->setData(navigationKindRole, static_cast<int>(kind));
        item->setData(navigationPayloadRole, payload);
    };
    m_sidebar->clear();
    add(u"全部命令"_s, m_store.commands().size(), GroveNavigation::Kind::all, {});
    add(u"我的收藏"_s, m_store.favoriteCount(), GroveNavigation::Kind::favorites, {});
    for (CommandCategory category : CommandCategories::allCases)
        add(title(category), m_store.categoryCounts().value(category), GroveNavigation::Kind::category,
            static_cast<int>(category));
    for (const CommandGroup& group : m_store.library().groups)
        add(group.name, m_store.groupCount(group), GroveNavigation::Kind::group, group.id);
    highlightNavigation();
}

// The row of the current navigation is the highlighted one.
void ContentView::highlightNavigation() {
    const GroveNavigation& navigation = m_store.navigation();
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem* item = m_sidebar->item(row);
        const auto kind = static_cast<GroveNavigation::Kind>(item->data(navigationKindRole).toInt());
        const QVariant payload = item->data(navigationPayloadRole);
        const bool current = kind == navigation.kind() &&
                             (kind != GroveNavigation::Kind::category ||
                              static_cast<CommandCategory>(payload.toInt()) == navigation.category()) &&
                             (kind != GroveNavigation::Kind::group || payload.toUuid() == navigation.groupId());
        if (current) {
            m_sidebar->setCurrentRow(row);
            break;
        }
    }
}

void ContentView::refreshCatalogHeader() {
    m_title->setText(m_store.title());
    m_count->setText(grouped(m_store.results().size()) + u" 个命令"_s);
}

void ContentView::refreshSelection() {
    const auto& selection = m_store.selection();
    const QModelIndex index = selection ? m_model->indexOf(*selection) : QModelIndex();
    if (index.isValid() && m_list->currentIndex() != index) {
        m_list->setCurrentIndex(index);
        m_list->scrollTo(index);
    }
}

void ContentView::refreshInspector() {
    const auto record = m_store.selected();
    m_detail->setCurrentIndex(record ? 1 : 0);
    if (!record)
        return;
    const LibraryState& library = m_store.library();
    m_name->setText(record->name);
    m_purpose->setText(record->purposeIn(library));
    m_note->setText(library.notes.value(record->name));
    m_category->setCurrentIndex(static_cast<int>(record->categoryIn(library)));
    QStringList facts{u"来源：%1 · %2"_s.arg(record->source(), record->summarySource)};
    for (const QString& path : record->paths)
        facts.append(path);
    m_facts->setText(facts.join(u'\n'));
    m_favorite->setText(library.favorites.contains(record->name) ? u"★ 已收藏"_s : u"☆ 收藏"_s);
    m_manual->setEnabled(record->manualPath.has_value());
}

void ContentView::showError() {
    if (m_showingError || !m_store.error())
        return;
    m_showingError = true;
    QMessageBox box(this);
    box.setWindowTitle(u"工具林"_s);
    box.setText(*m_store.error());
    box.addButton(u"知道了"_s, QMessageBox::AcceptRole);
    box.setEscapeButton(box.buttons().constFirst());
    box.exec();
    m_showingError = false;
    m_store.clearError();
}

void ContentView::showManual() {
    const auto record = m_store.selected();
    if (!record)
        return;
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(record->name + u" 的手册"_s);
    dialog->resize(720, 640);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QPlainTextEdit;
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(text);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    close->button(QDialogButtonBox::Close)->setText(u"关闭"_s);
    connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(close);
    const auto update = [this, text] { text->setPlainText(m_store.manualText()); };
    connect(&m_store, &GroveStore::manualTextChanged, text, update);
    m_store.readManual(*record);
    update();
    dialog->show();
}

void ContentView::askForNewGroup() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, u"新建分组"_s, u"分组名称"_s, QLineEdit::Normal, {}, &ok);
    if (ok)
        m_store.createGroup(name);
}
