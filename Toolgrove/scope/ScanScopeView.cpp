/*
 * Builds a fixed-width popup once in the constructor and then keeps its changing parts in step
 * with the store. Four refresh functions run at the end of construction and again on the store's
 * signals; a library change also runs the scan refresh, because the directory rows depend on both.
 * Refreshes that can change the needed height finish by fitting it. User actions call the store
 * directly, and those that may open a file dialog go through withPanel, which hides the popup
 * meanwhile.
 */
#include "scope/ScanScopeView.h"

#include "Reference.h"
#include "platform/FileManager.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"
#include "widgets/Hairline.h"
#include "widgets/IconButton.h"
#include "widgets/Labels.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* text(const QString& content, const QFont& font, const QColor& color, QWidget* parent, bool wraps = false) {
    QLabel* label = Labels::make(content, font, color, parent);
    if (wraps) {
        label->setWordWrap(true);
        // The fixed vertical policy stops a layout from stretching a wrapped text when there is
        // height to spare.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    return label;
}

QPushButton* pushButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    // Inside a dialog an auto-default button could react to Return pressed elsewhere.
    button->setAutoDefault(false);
    return button;
}

} // namespace

ScanScopeView::ScanScopeView(GroveStore& store, QWidget* parent) : QFrame(parent, Qt::Popup), m_store(store) {
    // close() therefore frees the popup while hide() keeps it; withPanel relies on that
    // difference.
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(u"扫描范围与状态"_s);
    Theme::setBackground(this, Theme::paper());
    Theme::setForeground(this, Theme::ink());
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(510);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    auto* title = text(u"扫描范围与状态"_s, Theme::title2(), Theme::ink(), this);
    stack->addWidget(title);
    stack->addWidget(text(u"扫描 PATH 和常见安装目录，不执行发现的命令。桌面环境的 PATH 可能与终端不同；"
                          u"别名、函数和未激活的虚拟环境暂不收录。"_s,
                          Theme::callout(), Theme::muted(), this, true));
    stack->addWidget(text(u"同名命令保留所有位置，详情中的首个路径按本次扫描环境优先。Shell 内建命令另行标记。"_s,
                          Theme::callout(), Theme::muted(), this, true));
    stack->addWidget(text(u"单路后台扫描 · 最多 128 个目录、50,000 个目录项、20 秒；不递归，跳过网络卷，"
                          u"手册摘要读取预算 16 MB。"_s,
                          Theme::font(11), Theme::muted(), this, true));

    m_coverage = new QScrollArea(this);
    m_coverage->setAccessibleName(u"扫描目录"_s);
    m_coverage->setFixedHeight(170);
    m_coverage->setFrameShape(QFrame::NoFrame);
    m_coverage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_coverage->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_coverage->setWidgetResizable(true);
    Theme::setBackground(m_coverage->viewport(), Theme::paper());
    auto* coverage = new QWidget;
    Theme::setBackground(coverage, Theme::paper());
    m_coverageRows = new QVBoxLayout(coverage);
    m_coverageRows->setContentsMargins(0, 0, 0, 0);
    m_coverageRows->setSpacing(10);
    // This stretch stays the last item for good and pushes the rows to the top. refreshScan counts
    // on it: it clears and inserts rows only in front of it.
    m_coverageRows->addStretch(1);
    m_coverage->setWidget(coverage);
    stack->addWidget(m_coverage);

    auto* addRow = new QHBoxLayout;
    m_addButton = pushButton(u"添加扫描目录…"_s, this);
    connect(m_addButton, &QPushButton::clicked, this, [this] { withPanel([this] { m_store.addScanDirectory(); }); });
    addRow->addWidget(m_addButton);
    addRow->addStretch(1);
    m_found = text(QString(), Theme::caption(), Theme::ink(), this);
    addRow->addWidget(m_found);
    stack->addLayout(addRow);

    m_warnings = new QWidget(this);
    m_warningRows = new QVBoxLayout(m_warnings);
    m_warningRows->setContentsMargins(0, 0, 0, 0);
    m_warningRows->setSpacing(4);
    stack->addWidget(m_warnings);

    stack->addWidget(new Hairline(Qt::Horizontal, this));
    stack->addWidget(text(u"离线说明库"_s, Theme::headline(), Theme::ink(), this));
    stack->addWidget(
        text(u"随应用分发 %1 条中文释义。自定义说明独立保存，重扫和升级均不覆盖，可导出给其他电脑使用。"_s.arg(
                 Reference::bundledCount()),
             Theme::font(11), Theme::muted(), this, true));

    auto* exchange = new QHBoxLayout;
    auto* importButton = pushButton(u"导入说明…"_s, this);
    connect(importButton, &QPushButton::clicked, this, [this] { withPanel([this] { m_store.importDescriptions(); }); });
    exchange->addWidget(importButton);
    m_exportButton = pushButton(u"导出我的说明…"_s, this);
    connect(m_exportButton, &QPushButton::clicked, this,
            [this] { withPanel([this] { m_store.exportDescriptions(); }); });
    exchange->addWidget(m_exportButton);
    exchange->addStretch(1);
    m_noteCount = text(QString(), Theme::caption(), Theme::muted(), this);
    exchange->addWidget(m_noteCount);
    stack->addLayout(exchange);

    stack->addWidget(new Hairline(Qt::Horizontal, this));
    stack->addWidget(text(u"我常用的"_s, Theme::headline(), Theme::ink(), this));
    m_usageSwitch = new QCheckBox(u"按 shell 历史把我常用的命令排在前面"_s, this);
    m_usageSwitch->setAccessibleName(m_usageSwitch->text());
    m_usageSwitch->setFont(Theme::font(12));
    // toggled also fires when code changes the box, so refreshUsage blocks signals while it copies
    // the store's state back.
    connect(m_usageSwitch, &QCheckBox::toggled, this, [this](bool on) { m_store.setUsageCounting(on); });
    stack->addWidget(m_usageSwitch);
    stack->addWidget(text(u"开启后只读取 bash、zsh 和 fish 的历史文件，只为每个已安装的命令保存使用次数，"
                          u"不保存命令行，数据不会离开本机；关闭即删除这些次数。"_s,
                          Theme::font(11), Theme::muted(), this, true));
    m_usageStatus = text(QString(), Theme::caption(), Theme::muted(), this, true);
    m_usageStatus->setAccessibleName(u"使用次数状态"_s);
    stack->addWidget(m_usageStatus);

    auto* storage = new QHBoxLayout;
    storage->addWidget(text(u"数据只保存在本机"_s, Theme::caption(), Theme::muted(), this));
    storage->addStretch(1);
#ifdef Q_OS_MACOS
    auto* reveal = pushButton(u"在 Finder 中查看数据"_s, this);
#else
    auto* reveal = pushButton(u"在文件管理器中查看数据"_s, this);
#endif
    connect(reveal, &QPushButton::clicked, this, [this] {
        // The folder appears with the first save; before that there would be nothing to open.
        QDir().mkpath(m_store.root());
        FileManager::showFolder(m_store.root());
    });
    storage->addWidget(reveal);
    stack->addLayout(storage);

    // The popup is the receiver, so these connections end when it is deleted on close.
    connect(&store, &GroveStore::scanChanged, this, &ScanScopeView::refreshScan);
    connect(&store, &GroveStore::libraryChanged, this, &ScanScopeView::refreshLibrary);
    connect(&store, &GroveStore::scanningChanged, this, &ScanScopeView::refreshScanning);
    connect(&store, &GroveStore::usageChanged, this, &ScanScopeView::refreshUsage);
    // The signals report only later changes, so the present state is pulled in once by hand.
    refreshScan();
    refreshLibrary();
    refreshScanning();
    refreshUsage();
}

// Sets the popup's height from its current content. The layout is activated first so that it takes
// in rows and labels that were just added, removed or hidden; otherwise the height could be worked
// out from the old arrangement.
void ScanScopeView::fitHeight() {
    // The width is fixed; the height is what the wrapped texts need at that width.
    layout()->activate();
    // heightForWidth gives -1 when nothing in the layout depends on the width; the minimum hint
    // then decides, and otherwise it serves as a lower limit.
    setFixedHeight(qMax(heightForWidth(width()), minimumSizeHint().height()));
}

// Rebuilds the directory rows and the warnings from scratch rather than comparing them with the
// old ones. Before the first scan there is no result: the list is empty, and the count and the
// warnings are hidden.
void ScanScopeView::refreshScan() {
    // Rows go with deleteLater: a row's own remove button may be what changed the store.
    while (m_coverageRows->count() > 1) {
        QLayoutItem* item = m_coverageRows->takeAt(0);
        // takeAt hands over the layout item but not the widget, so the two are disposed of
        // separately. The row is hidden at once because it remains a child of the list until the
        // event loop deletes it.
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const std::optional<ScanResult>& scan = m_store.scan();
    const QStringList& added = m_store.library().additionalDirectories;
    QWidget* list = m_coverage->widget();
    qsizetype position = 0;
    // The conditional yields a list by value, so the loop walks a copy of its own that lives until
    // the loop ends, and an absent scan simply gives no rows.
    for (const DirectoryCoverage& directory : scan ? scan->coverage : QList<DirectoryCoverage>()) {
        auto* row = new QWidget(list);
        row->setAccessibleName(directory.path);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setAlignment(Qt::AlignTop);
        auto* labels = new QVBoxLayout;
        labels->setSpacing(3);
        QLabel* path =
            text(directory.path, Theme::font(10, QFont::Normal, Theme::Design::monospaced), Theme::ink(), row);
        // A path wider than the popup is cut at its edge; the tooltip and a selection still give all of it.
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        path->setToolTip(directory.path);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        path->setAccessibleName(directory.path);
        labels->addWidget(path);
        // The outcome is recognised by its displayed text. If the scan worded this status
        // differently, finished directories would appear in the accent colour too.
        const bool complete = directory.status == u"已扫描"_s;
        // Every other status tells of a directory that was not read to the end.
        labels->addWidget(text(u"%1 · %2 个可执行文件"_s.arg(directory.status).arg(directory.executableCount),
                               Theme::caption(), complete ? Theme::muted() : Theme::accentInk(), row));
        line->addLayout(labels, 1);
        // Only folders the user added can be removed here. The match is on the exact path string,
        // so the library and the scan must spell a folder alike for the button to appear.
        if (added.contains(directory.path)) {
            auto* remove = new IconButton(u"minus.circle"_s, 14, Theme::muted(), QSize(22, 22), row);
            remove->setToolTip(u"移除自定义扫描目录"_s);
            remove->setAccessibleName(u"移除自定义扫描目录"_s);
            remove->setAccessibleDescription(directory.path);
            // The handler keeps its own copy of the path, since the entry it came from belongs to
            // this loop and is gone when the button is clicked.
            connect(remove, &QAbstractButton::clicked, this,
                    [this, folder = directory.path] { m_store.removeScanDirectory(folder); });
            line->addWidget(remove, 0, Qt::AlignTop);
        }
        // Inserting at a running index keeps the scan's order in front of the stretch: the third
        // row goes in at index 2 and moves the stretch to index 3.
        m_coverageRows->insertWidget(int(position++), row);
    }

    m_found->setVisible(scan.has_value());
    if (scan)
        m_found->setText(u"发现 %1 个命令"_s.arg(scan->commands.size()));

    // Warnings are plain labels without buttons, so none of their handlers can be running now and
    // they are deleted directly, unlike the rows above.
    while (QLayoutItem* item = m_warningRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList warnings = scan ? scan->warnings : QStringList();
    for (const QString& warning : warnings)
        m_warningRows->addWidget(text(warning, Theme::caption(), Theme::accentInk(), m_warnings, true));
    // A hidden container takes no part in the stack, so no empty gap is left when there is nothing
    // to warn about.
    m_warnings->setVisible(!warnings.isEmpty());
    fitHeight();
}

void ScanScopeView::refreshLibrary() {
    const LibraryState& library = m_store.library();
    // Either kind of change is enough for an export: with two category overrides and no notes the
    // button is enabled although the count beside it reads 0.
    m_exportButton->setEnabled(!library.notes.isEmpty() || !library.categories.isEmpty());
    // Only the notes are counted; category overrides are exported but not counted here.
    m_noteCount->setText(u"自定义 %1 条"_s.arg(library.notes.size()));
    // The remove buttons follow the library's own directories.
    refreshScan();
}

void ScanScopeView::refreshScanning() {
    // Only adding a folder has to wait for a running scan; the remove buttons in the rows stay
    // usable.
    m_addButton->setEnabled(!m_store.scanning());
}

// Shows one of three states. Without a value counting is off and the status line is hidden; a
// value without a valid time means the history is still being read; a value with a time gives the
// summary.
void ScanScopeView::refreshUsage() {
    const std::optional<UsageCounts>& usage = m_store.usage();
    {
        // Without the blocker, changing the box here would emit toggled and send the store a
        // setting it has just reported itself.
        const QSignalBlocker quiet(m_usageSwitch);
        m_usageSwitch->setChecked(usage.has_value());
    }
    if (usage && usage->readAt.isValid()) {
        QStringList files;
        // With the home folder /home/u, /home/u/.bash_history is shown as ~/.bash_history, while
        // /var/x has the relative path ../../var/x and is therefore shown in full.
        for (const QString& file : usage->readFiles)
            files.append(QDir::home().relativeFilePath(file).startsWith(u".."_s)
                             ? file
                             : u"~/"_s + QDir::home().relativeFilePath(file));
        m_usageStatus->setText(files.isEmpty() ? u"没有找到可读的历史文件。"_s
                                               : u"已统计 %1 个命令 · 读取 %2"_s.arg(usage->counts.size())
                                                     .arg(files.join(u"、"_s)));
    } else {
        m_usageStatus->setText(usage ? u"正在读取历史文件…"_s : QString());
    }
    m_usageStatus->setVisible(usage.has_value());
    fitHeight();
}

// The operation must return only when its dialog is finished, because the popup comes back right
// after the call. It is hidden and not closed for that time, as closing would delete it.
void ScanScopeView::withPanel(const std::function<void()>& operation) {
    const bool wasVisible = isVisible();
    hide();
    operation();
    // An error alert the operation raised comes first; the popup stays closed then.
    if (!wasVisible || m_store.error())
        close();
    else if (m_anchor)
        showAbove(m_anchor);
    else
        show();
}

void ScanScopeView::mousePressEvent(QMouseEvent* event) {
    // While the popup is open it receives every press. One on the button that opened it would close
    // it like any press outside; the button opens, so the popup stays.
    if (m_anchor && m_anchor->isVisible() &&
        m_anchor->rect().contains(m_anchor->mapFromGlobal(event->globalPosition().toPoint()))) {
        // QWidget closes a popup in its own press handler when the press lies outside, so
        // returning before that handler is what keeps this one open.
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void ScanScopeView::showAbove(const QWidget* anchor) {
    // Remembered for mousePressEvent and for the return from withPanel; the QPointer turns null if
    // the anchor is destroyed.
    m_anchor = anchor;
    // The height has to be settled first because the position is measured up from the anchor: an
    // anchor top at 800 and a height of 500 put the popup's top at 294, which leaves a gap of 6.
    fitHeight();
    const QPoint anchorTop = anchor->mapToGlobal(QPoint(0, 0));
    QPoint at(anchorTop.x(), anchorTop.y() - height() - 6);
    // Kept on the screen of the anchor: shifted down or sideways as far as it needs.
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect's right() is the last column inside, hence the + 1: on columns 0 to 1919 a popup
        // 510 wide may start at 1410 at most. If it is larger than the screen, qMax keeps the
        // upper bound from falling below the lower one, and the left or top edge stays in view.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width() + 1)));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height() + 1)));
    }
    move(at);
    show();
    raise();
}
