/*
 * Builds a column of header, scrolling navigation and footer, then keeps it in step with the
 * store. Control runs in a circle: a clicked row sets the store's navigation, and the store's
 * signal leads back to refreshActive, which marks the matching row, while arrow keys move only the
 * focus. Content signals run refreshRows, which fills in the counts, fits the group rows to the
 * library and ends with refreshActive. Requests about groups and the scan scope leave as signals.
 * The widgets must be built before the first refresh, which uses them without null checks.
 */
#include "sidebar/SidebarView.h"

#include "sidebar/NavRow.h"
#include "store/GroveStore.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "widgets/GroveMenu.h"
#include "widgets/Hairline.h"
#include "widgets/IconButton.h"
#include "widgets/Labels.h"
#include "widgets/PlainButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by prepareIcons, the building of the rows and refreshRows, so that the icons drawn ahead
// are the ones the rows ask for.
const QString allSymbol = u"square.grid.2x2"_s;
const QString favoritesSymbol = u"star"_s;
const QString newCommandsSymbol = u"sparkles"_s;

constexpr int tileIconSize = 17;

QPixmap tileIcon(qreal ratio) {
    return Icons::pixmap(u"books.vertical"_s, tileIconSize, Qt::white, ratio);
}

// The product's tile: a rounded accentInk rectangle with the books drawn in white.
QPixmap appTile(qreal ratio) {
    const QSize size(34, 36);
    // The pixmap holds device pixels while the painter works in logical ones: at a ratio of 2 it
    // is 68 by 72 pixels, and the drawing below still uses 34 by 36. The ratio must be set before
    // the painter is opened.
    QPixmap tile(size * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentInk());
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
    painter.drawPixmap((size.width() - tileIconSize) / 2, (size.height() - tileIconSize) / 2, tileIcon(ratio));
    return tile;
}

// A round dot 6 logical pixels wide, made like the tile: scaled pixmap, ratio set first,
// transparent ground.
QPixmap dot(const QColor& color, qreal ratio) {
    QPixmap pixmap(QSize(6, 6) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 6, 6));
    return pixmap;
}

} // namespace

SidebarView::SidebarView(GroveStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    Theme::setBackground(this, Theme::rail());
    Theme::setForeground(this, Theme::ink());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildNavigation(), 1);
    layout->addWidget(buildFooter());

    // Whatever can change a count, a group or the presence of the new commands row refreshes all
    // rows; a change of navigation needs only the active mark. The two calls at the end give the
    // first state, as the rows are built with zero counts.
    connect(&store, &GroveStore::commandsChanged, this, &SidebarView::refreshRows);
    connect(&store, &GroveStore::libraryChanged, this, &SidebarView::refreshRows);
    connect(&store, &GroveStore::categoryCountsChanged, this, &SidebarView::refreshRows);
    connect(&store, &GroveStore::changesChanged, this, &SidebarView::refreshRows);
    connect(&store, &GroveStore::navigationChanged, this, &SidebarView::refreshActive);
    connect(&store, &GroveStore::scanningChanged, this, &SidebarView::refreshStatus);
    refreshRows();
    refreshStatus();
}

// The active flags matter, since they decide the icon's colour: only the first row is active when
// the window opens on all commands. The pixmaps returned are dropped; what counts is that they
// were requested once.
void SidebarView::prepareIcons(qreal devicePixelRatio) {
    tileIcon(devicePixelRatio);
    NavRow::prepareIcon(allSymbol, true, devicePixelRatio);
    NavRow::prepareIcon(favoritesSymbol, false, devicePixelRatio);
    for (const CommandCategory category : CommandCategories::allCases)
        NavRow::prepareIcon(symbol(category), false, devicePixelRatio);
}

QWidget* SidebarView::scopeButton() const {
    return m_scopeButton;
}

QList<NavRow*> SidebarView::rows() const {
    QList<NavRow*> shown{m_allRow, m_favoritesRow};
    // isHidden tells whether the row itself was hidden, so the answer is right even before the
    // window is shown, when isVisible would be false for every row.
    if (!m_newRow->isHidden())
        shown.append(m_newRow);
    return shown + m_categoryRows + m_groupRows;
}

QWidget* SidebarView::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 28, 22, 28);
    row->setSpacing(10);

    auto* tile = new QLabel(header);
    tile->setPixmap(appTile(devicePixelRatioF()));
    tile->setFixedSize(34, 36);
    row->addWidget(tile);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(
        Labels::make(u"工具林"_s, Theme::font(20, QFont::DemiBold, Theme::Design::serif), Theme::ink(), header));
    names->addWidget(Labels::make(u"Toolgrove"_s, Theme::font(10, QFont::Medium), Theme::muted(), header));
    row->addLayout(names);
    row->addStretch(1);
    return header;
}

// The heading is made without a parent, as is a trailing widget handed in; the layouts they are
// added to adopt them. `trailing` may be null.
QWidget* SidebarView::sectionHeading(const QString& text, const QMargins& padding, QWidget* trailing) {
    auto* heading = new QWidget;
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(padding);
    row->setSpacing(0);
    row->addWidget(Labels::make(text, Theme::font(11, QFont::Medium), Theme::muted(), heading));
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing);
    return heading;
}

QWidget* SidebarView::buildNavigation() {
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // The scroll area is no tab stop of its own; the focus belongs to the rows inside.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The sidebar's own rail shows through the scroll area: each tall fill costs the first paint a
    // hand-over to the painting threads, and these two would only cover it again.
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 0, 12, 0);
    stack->setSpacing(4);

    m_allRow = navRow(u"全部命令"_s, allSymbol, 0, GroveNavigation::all());
    m_favoritesRow = navRow(u"我的收藏"_s, favoritesSymbol, 0, GroveNavigation::favorites());
    m_newRow = navRow(u"新增命令"_s, newCommandsSymbol, 0, GroveNavigation::newCommands());
    // Hidden explicitly, the row takes no room and does not appear with the rest of the window
    // until refreshRows shows it. It gets its parent here because rows(), used for the others
    // below, leaves a hidden new row out.
    m_newRow->setParent(content);
    m_newRow->hide();
    stack->addWidget(m_allRow);
    stack->addWidget(m_favoritesRow);
    stack->addWidget(m_newRow);

    stack->addWidget(sectionHeading(u"按用途探索"_s, QMargins(12, 27, 12, 8), nullptr));
    // refreshRows finds a category by its row's index, so the rows must be appended in the order
    // of allCases.
    for (const CommandCategory category : CommandCategories::allCases) {
        NavRow* row = navRow(title(category), symbol(category), 0, GroveNavigation::ofCategory(category));
        m_categoryRows.append(row);
        stack->addWidget(row);
    }

    auto* plus = new IconButton(u"plus"_s, 12, Theme::muted(), QSize(22, 22));
    plus->setToolTip(u"新建分组"_s);
    plus->setAccessibleName(u"新建分组"_s);
    connect(plus, &QAbstractButton::clicked, this, &SidebarView::createGroupRequested);
    stack->addWidget(sectionHeading(u"我的分组"_s, QMargins(12, 23, 12, 5), plus));

    // Group rows come and go with the library; they live in a layout of their own so the rows
    // after them keep their place.
    m_groupLayout = new QVBoxLayout;
    m_groupLayout->setContentsMargins(0, 0, 0, 0);
    m_groupLayout->setSpacing(4);
    stack->addLayout(m_groupLayout);

    // An invitation in place of the group list; refreshGroups shows it only while there are no
    // groups. It emits the same signal as the plus button.
    auto* first = new PlainButton(u"建立第一个工具箱"_s, Theme::font(11), Theme::muted(), content);
    first->setSymbol(u"plus"_s, 11, 7);
    first->setPadding(QMargins(12, 10, 12, 10));
    connect(first, &QAbstractButton::clicked, this, &SidebarView::createGroupRequested);
    auto* firstRow = new QHBoxLayout;
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->addWidget(first);
    firstRow->addStretch(1);
    stack->addLayout(firstRow);
    m_firstGroupButton = first;
    stack->addStretch(1);

    for (QWidget* row : rows())
        row->setParent(content);
    m_scroll->setWidget(content);
    return m_scroll;
}

QWidget* SidebarView::buildFooter() {
    auto* footer = new QWidget(this);
    auto* stack = new QVBoxLayout(footer);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(12);
    stack->addWidget(new Hairline(Qt::Horizontal, footer));

    auto* status = new QHBoxLayout;
    status->setSpacing(7);
    m_statusDot = new QLabel(footer);
    m_statusDot->setObjectName(u"statusDot"_s);
    m_statusDot->setFixedSize(6, 6);
    m_statusText = Labels::make(QString(), Theme::font(11), Theme::muted(), footer);
    status->addWidget(m_statusDot);
    status->addWidget(m_statusText, 1);
    stack->addLayout(status);

    auto* scope = new PlainButton(u"扫描范围与状态"_s, Theme::font(11), Theme::muted(), footer);
    scope->setSymbol(u"slider.horizontal.3"_s, 11, 6);
    scope->setTrailingSymbol(u"chevron.right"_s, 9);
    scope->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Opens the view; a second click while it is open keeps it open.
    connect(scope, &QAbstractButton::clicked, this, &SidebarView::scopeRequested);
    stack->addWidget(scope);
    m_scopeButton = scope;
    return footer;
}

// The destination is read from the row at the click, not captured here, because a group row is
// reused for another group when the list changes. The handler only tells the store; the row turns
// active when the store reports the change.
NavRow* SidebarView::navRow(const QString& title, const QString& symbol, qsizetype count,
                            const GroveNavigation& destination) {
    auto* row = new NavRow;
    row->setContent(title, symbol, count, destination);
    connect(row, &QAbstractButton::clicked, this, [this, row] { m_store.setNavigation(row->destination()); });
    connect(row, &NavRow::stepRequested, this, [this, row](int delta) { step(row, delta); });
    return row;
}

void SidebarView::refreshRows() {
    m_allRow->setContent(u"全部命令"_s, allSymbol, m_store.commands().size(), GroveNavigation::all());
    m_favoritesRow->setContent(u"我的收藏"_s, favoritesSymbol, m_store.favoriteCount(), GroveNavigation::favorites());
    m_newRow->setContent(u"新增命令"_s, newCommandsSymbol, m_store.newCommands().size(), GroveNavigation::newCommands());
    m_newRow->setVisible(m_store.showsNewCommands());
    for (qsizetype i = 0; i < m_categoryRows.size(); ++i) {
        // Index i is valid in both lists because the rows were made one for each of allCases, in
        // that order. A category without an entry in the counts shows 0.
        const CommandCategory category = CommandCategories::allCases.at(size_t(i));
        m_categoryRows[i]->setContent(title(category), symbol(category), m_store.categoryCounts().value(category, 0),
                                      GroveNavigation::ofCategory(category));
    }
    // The groups come first: refreshActive compares destinations, and those of the group rows are
    // only right once refreshGroups has set them.
    refreshGroups();
    refreshActive();
}

void SidebarView::refreshGroups() {
    const QList<CommandGroup>& groups = m_store.library().groups;
    // Rows are reused in place; only the surplus goes and only the shortfall is made.
    while (m_groupRows.size() > groups.size()) {
        NavRow* row = m_groupRows.takeLast();
        // deleteLater leaves the row alive until control returns to the event loop, so a refresh
        // set off by one of its own signals does not destroy it in mid-call. Hidden, it takes no
        // room in the meantime.
        row->hide();
        row->deleteLater();
    }
    while (m_groupRows.size() < groups.size()) {
        NavRow* row = navRow(QString(), u"folder"_s, 0, GroveNavigation());
        // The parent is set before show(), which would otherwise open the row as a window of its
        // own. The explicit show() is needed because a child added to a parent already on screen
        // does not appear by itself.
        row->setParent(m_scroll->widget());
        // Only group rows have this connection, so a menu request from another row leads nowhere.
        // The id is looked up when the menu is asked for, as the row may have changed groups since
        // it was made.
        connect(row, &NavRow::menuRequested, this, [this, row](const QPoint& at) {
            if (const std::optional<QUuid> id = row->destination().groupId())
                openGroupMenu(*id, at);
        });
        m_groupLayout->addWidget(row);
        m_groupRows.append(row);
        row->show();
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const CommandGroup& group = groups.at(i);
        m_groupRows[i]->setContent(group.name, u"folder"_s, m_store.groupCount(group),
                                   GroveNavigation::ofGroup(group.id));
    }
    m_firstGroupButton->setVisible(groups.isEmpty());
}

void SidebarView::refreshActive() {
    const GroveNavigation& navigation = m_store.navigation();
    NavRow* active = nullptr;
    for (NavRow* row : rows()) {
        // More than a mark: a row that no longer matches is switched off in the same pass. No row
        // may match, for instance when the navigation is on new commands and that row is hidden;
        // the first row then serves as the tab stop.
        row->setActive(row->destination() == navigation);
        if (row->isActive())
            active = row;
    }
    // One tab stop for the whole list: the focused row, else the active one, else the first.
    NavRow* stop = nullptr;
    for (NavRow* row : rows()) {
        // The focused row keeps the tab stop even when another is active, so a refresh during
        // arrow key movement does not upset the user's place in the list.
        if (row->hasFocus())
            stop = row;
    }
    if (!stop)
        stop = active ? active : m_allRow;
    for (NavRow* row : rows())
        row->setFocusPolicy(row == stop ? Qt::StrongFocus : Qt::ClickFocus);
    // The list hides its scroll bars, so a chosen row below the fold (a group just created) is
    // brought into view, once the layout has placed it.
    if (active) {
        // The row may be deleted before the timer fires, if the groups change again, hence the
        // QPointer. With `this` as context, the call is dropped when the sidebar itself goes.
        QTimer::singleShot(0, this, [this, row = QPointer<NavRow>(active)] {
            if (row)
                m_scroll->ensureWidgetVisible(row, 0, 8);
        });
    }
}

void SidebarView::refreshStatus() {
    const bool scanning = m_store.scanning();
    m_statusDot->setPixmap(dot(scanning ? Theme::accentInk() : Theme::ready(), devicePixelRatioF()));
    m_statusText->setText(scanning ? u"正在发现本地命令"_s : u"本地索引 · 离线可用"_s);
}

// Moves the focus and the tab stop to the neighbouring row without choosing it; the store's
// navigation stays until the row is clicked or Return or Space is pressed.
void SidebarView::step(NavRow* from, int delta) {
    const QList<NavRow*> all = rows();
    const qsizetype index = all.indexOf(from);
    if (index < 0)
        return;
    // The ends stop the movement, there is no wrapping: in a list of 12, Down on index 11 gives
    // 12, cut back to 11. As hidden rows are not in the list, Down from favorites (index 1) lands
    // on the first category while the new commands row is hidden.
    const qsizetype next = qBound(qsizetype(0), index + delta, all.size() - 1);
    NavRow* target = all.at(next);
    for (NavRow* row : all)
        row->setFocusPolicy(row == target ? Qt::StrongFocus : Qt::ClickFocus);
    // This reason makes NavRow draw its focus ring, as it would after Tab.
    target->setFocus(Qt::OtherFocusReason);
    m_scroll->ensureWidgetVisible(target, 0, 8);
}

void SidebarView::openGroupMenu(const QUuid& group, const QPoint& globalPosition) {
    // One group menu at a time. Closing deletes the old one, and the QPointer turns null by itself
    // once a menu is gone, so groupMenu() never returns a dangling pointer.
    if (m_groupMenu)
        m_groupMenu->close();
    auto* menu = new GroveMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The id is captured by value: `group` refers to a local of the caller, and popup() returns at
    // once, long before an entry is chosen. For the same reason the menu lives on the heap and
    // deletes itself on closing.
    menu->addAction(u"重命名分组"_s, this, [this, group] { emit renameGroupRequested(group); });
    GroveMenu::markDestructive(
        menu->addAction(u"删除分组"_s, this, [this, group] { emit deleteGroupRequested(group); }));
    m_groupMenu = menu;
    menu->popup(globalPosition);
}
