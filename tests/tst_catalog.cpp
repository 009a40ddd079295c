/*
 * Tests the command list from its model up to the whole window. A test builds a bare model, the
 * pane alone over generated commands, or the full window over the fixture catalog. It then changes
 * the store or sends clicks and keys, and compares what labels, rows and buttons show with what
 * the store holds. Scans and filtering finish later than the call that starts them, so tests wait
 * with the QTRY macros before they read the list. Widgets are found by accessible name among the
 * visible ones, so finding null also proves that something is hidden.
 */
#include "WindowFixture.h"

#include "catalog/CatalogEmptyState.h"
#include "catalog/CatalogPane.h"
#include "catalog/CommandListModel.h"
#include "catalog/CommandRowDelegate.h"
#include "catalog/CommandTable.h"
#include "theme/Theme.h"
#include "widgets/GrovePicker.h"
#include "widgets/IconButton.h"
#include "widgets/PlainButton.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// `count` plain commands cmd00000, cmd00001, … found in /usr/bin.
ScanResult generatedScan(int count, const QStringList& warnings = {}) {
    ScanResult result;
    for (int i = 0; i < count; ++i) {
        // Pads the number to five digits, so 7 becomes cmd00007 and sorting by name gives the same
        // order as counting. Tests rely on this when they take row 1 to be cmd00001.
        const QString name = u"cmd%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        result.commands.append(CommandRecord::make(name, {u"/usr/bin/"_s + name}, std::nullopt, std::nullopt, false));
    }
    result.directoryCount = 37;
    result.elapsed = 1.5;
    result.scannedAt = QDateTime(QDate(2026, 5, 4), QTime(14, 15), Qt::UTC);
    result.warnings = warnings;
    return result;
}

// A store whose scans return `scan`, and the catalog pane alone over it.
class PaneFixture {
public:
    // The environment is complete before the store is constructed, and the pane gets a store that
    // already exists. The fixed size matters to tests that need rows outside the view or free
    // space below them.
    explicit PaneFixture(const ScanResult& scan) : m_store(&m_panels, m_data.path(), environment(scan)), m_pane(m_store) {
        Theme::apply(*qApp);
        m_pane.resize(700, 640);
    }

    GroveStore& store() { return m_store; }
    CatalogPane& pane() { return m_pane; }
    CommandTable& table() { return *m_pane.table(); }

    // `rows` is the size of the list the scan will give. The wait is needed because the pane can
    // be on screen before the result has arrived.
    void showAndWait(qsizetype rows) {
        m_pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_pane));
        QTRY_COMPARE(m_store.results().size(), rows);
    }

private:
    // The scan is captured by value, since the function is kept by the store and called after this
    // parameter may be gone. It ignores folders, limits, progress and stop requests, so each
    // rescan gives the same result at once.
    static GroveStore::Environment environment(const ScanResult& scan) {
        GroveStore::Environment result;
        result.defaultDirectories = [] { return QStringList{u"/usr/bin"_s}; };
        result.scan = [scan](const QStringList&, bool, const ScanLimits&, const CommandScanner::Progress&,
                             std::stop_token) { return scan; };
        return result;
    }

    // The order of these members matters. They are constructed from top to bottom, so the folder
    // and the panels exist when the store takes them, and destroyed from the bottom up, so the
    // pane goes before the store it refers to.
    QTemporaryDir m_data;
    ScriptedPanels m_panels;
    GroveStore m_store;
    CatalogPane m_pane;
};

// The window owns the pane, so the pointer is good only while the fixture lives.
CatalogPane* paneOf(WindowFixture& fixture) {
    return fixture.window().findChild<CatalogPane*>();
}

// Looks the label up on each call and reads it without a null check, so it may be used only while
// the status label is visible in the pane.
QString statusText(CatalogPane* pane) {
    return findByName<QLabel>(u"扫描状态"_s, pane)->text();
}

// The texts of the visible labels of the empty state.
QStringList emptyStateTexts(CatalogPane* pane) {
    QStringList texts;
    auto* empty = pane->findChild<CatalogEmptyState*>();
    // A missing or hidden empty state gives an empty list, so comparing with an empty list checks
    // that no explanation is shown.
    if (!empty || !empty->isVisibleTo(pane))
        return texts;
    for (QLabel* label : empty->findChildren<QLabel*>()) {
        if (label->isVisibleTo(pane) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

// A plain index does not follow later changes of the model. Tests therefore ask for the row again
// after a step that may rebuild or reorder the list.
QModelIndex rowNamed(CommandTable& table, const QString& name) {
    return table.model()->index(table.listModel()->rowOf(name), 0);
}

// How a row's menu is asked for.
enum class MenuOpener { mouse, menuKey, shiftF10 };

// The two keyboard ways carry no position that picks a row, so the row is made current first and
// the event goes to the table. The mouse event goes to the viewport, in its coordinates, and the
// row under the point counts. The result is the popup open afterwards, or null, which works only
// because the menu does not block until it is closed.
QMenu* openMenu(CommandTable& table, const QModelIndex& index, MenuOpener opener) {
    if (opener == MenuOpener::menuKey) {
        table.setCurrentIndex(index);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), table.mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(&table, &event);
    } else if (opener == MenuOpener::shiftF10) {
        table.setCurrentIndex(index);
        QTest::keyClick(&table, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        const QPoint point = table.visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, table.viewport()->mapToGlobal(point));
        QApplication::sendEvent(table.viewport(), &event);
    }
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Texts come in menu order, and a separator would show as an empty text, so comparing the list
// also checks the order and that nothing else is in the menu.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    return texts;
}

// The whole text has to match, including a tick in front: "✓ 工作" and "工作" are different actions
// here. Null means there is no such action.
QAction* actionNamed(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Allows a difference of one step in each colour channel, which absorbs rounding in painting: 250
// against 251 passes, 250 against 252 does not.
bool near(QRgb pixel, const QColor& color) {
    return qAbs(qRed(pixel) - color.red()) <= 1 && qAbs(qGreen(pixel) - color.green()) <= 1 &&
           qAbs(qBlue(pixel) - color.blue()) <= 1;
}

} // namespace

// Test data columns are stored as QVariant, which needs these enums as meta types. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(GroveNavigation::Kind)
Q_DECLARE_METATYPE(MenuOpener)

// The catalog pane and its command table: what they show for the store's state, and what the
// user's clicks and keys do to the store.
class CatalogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Digit grouping of the count reads as in an English locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The tester is attached while the model is still empty, so it watches each change that
    // follows: filling, a library change over the same rows, losing the first three rows, and
    // emptying. A broken signal or index rule is reported as a test failure.
    void modelFollowsTheItemModelContract() {
        CommandListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<CommandRecord> commands = WindowFixture::fixtureScan().commands;
        LibraryState library;
        model.setContents(commands, library);
        library.favorites.insert(u"git"_s);
        library.notes.insert(u"ls"_s, u"我的说明"_s);
        model.setContents(commands, library);
        model.setContents(commands.mid(3), library);
        model.setContents({}, library);
        QCOMPARE(model.rowCount(), 0);
    }

    // Rows are rebuilt only when the list changes: a library change repaints in place (the
    // highlight and scroll position stay), an equal list does nothing.
    void modelResetsOnlyWhenTheListChanges() {
        CommandListModel model;
        const QList<CommandRecord> commands = WindowFixture::fixtureScan().commands;
        LibraryState library;
        model.setContents(commands, library);
        // Both spies start after the first fill, so the reset that filling causes is not counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        QCOMPARE(model.setContents(QList<CommandRecord>(commands), library), CommandListModel::Change::none);
        library.favorites.insert(u"jq"_s);
        QCOMPARE(model.setContents(commands, library), CommandListModel::Change::library);
        // Neither the equal list nor the new favourite may reset the rows. The favourite is
        // announced by exactly one dataChanged.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        QVERIFY(model.index(model.rowOf(u"jq"_s)).data(CommandListModel::FavoriteRole).toBool());

        // Dropping the first command leaves 11 of 12 rows, which is a different list and so the
        // one case here that resets the model.
        QCOMPARE(model.setContents(commands.mid(1), library), CommandListModel::Change::rows);
        QCOMPARE(resets.size(), 1);
    }

    // The expected source follows the file that was found: jq under /opt/homebrew reads
    // "Homebrew", and git is a system command because its first path is /usr/bin, despite a second
    // one in /usr/local/bin. Being a builtin is separate from the source: echo has a file and
    // stays a system command, while cd has none and reads as a shell builtin.
    void rowShowsWhatTheLibraryMakesOfTheCommand_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("builtin");
        QTest::addColumn<QString>("starLabel");
        QTest::addColumn<QString>("starToolTip");
        QTest::newRow("Homebrew loses its suffix") << u"jq"_s << u"Homebrew"_s << false << u"收藏 jq"_s << u"收藏命令"_s;
        QTest::newRow("local install") << u"zz-undescribed"_s << u"本地安装"_s << false << u"收藏 zz-undescribed"_s
                                       << u"收藏命令"_s;
        QTest::newRow("system unchanged") << u"git"_s << u"系统命令"_s << false << u"取消收藏 git"_s << u"取消收藏"_s;
        QTest::newRow("user tool") << u"grove-own-tool"_s << u"用户工具"_s << false << u"收藏 grove-own-tool"_s
                                   << u"收藏命令"_s;
        QTest::newRow("builtin without file") << u"cd"_s << u"Shell 内建"_s << true << u"收藏 cd"_s << u"收藏命令"_s;
        QTest::newRow("builtin with a file") << u"echo"_s << u"系统命令"_s << true << u"收藏 echo"_s << u"收藏命令"_s;
    }
    void rowShowsWhatTheLibraryMakesOfTheCommand() {
        QFETCH(QString, name);
        QFETCH(QString, source);
        QFETCH(bool, builtin);
        QFETCH(QString, starLabel);
        QFETCH(QString, starToolTip);
        LibraryState library;
        // git is a favourite in each data row, so the row that tests git is the one that expects
        // the label for removing the star.
        library.favorites.insert(u"git"_s);
        library.notes.insert(name, u"我的一句话"_s);
        library.categories.insert(name, CommandCategory::media);
        CommandListModel model;
        model.setContents(WindowFixture::fixtureScan().commands, library);
        const QModelIndex index = model.index(model.rowOf(name));
        QCOMPARE(index.data(CommandListModel::SourceRole).toString(), source);
        QCOMPARE(index.data(CommandListModel::BuiltinRole).toBool(), builtin);
        QCOMPARE(index.data(CommandListModel::StarLabelRole).toString(), starLabel);
        QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(), starLabel);
        QCOMPARE(index.data(CommandListModel::StarToolTipRole).toString(), starToolTip);
        // The user's note and category override win over the scan.
        QCOMPARE(index.data(CommandListModel::PurposeRole).toString(), u"我的一句话"_s);
        QCOMPARE(index.data(CommandListModel::SymbolRole).toString(), symbol(CommandCategory::media));
    }

    // Two rules are laid out here. A search text always replaces the title with the search
    // heading. The subtitle changes only when the search covers everything: a category searched
    // everywhere gets the general text, whereas a group searched in place keeps the group's own.
    void headingFollowsNavigationAndSearch_data() {
        QTest::addColumn<GroveNavigation::Kind>("kind");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("everywhere");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addRow("all") << GroveNavigation::Kind::all << QString() << true << u"全部命令"_s
                             << u"你的电脑，比想象中更有本领。"_s;
        QTest::addRow("favorites") << GroveNavigation::Kind::favorites << QString() << true << u"我的收藏"_s
                                   << u"把趁手的工具，留在手边。"_s;
        QTest::addRow("category") << GroveNavigation::Kind::category << QString() << true << title(CommandCategory::network)
                                  << u"按用途探索，找到解决问题的工具。"_s;
        QTest::addRow("group") << GroveNavigation::Kind::group << QString() << true << u"发布工具"_s
                               << u"围绕你的工作，整理自己的命令工具箱。"_s;
        QTest::addRow("new commands") << GroveNavigation::Kind::newCommands << QString() << true << u"新增命令"_s
                                      << u"最近 30 天里，这台电脑新装的命令。"_s;
        QTest::addRow("search everywhere") << GroveNavigation::Kind::category << u"g"_s << true << u"搜索结果"_s
                                           << u"在全部命令中查找，跨分类与分组。"_s;
        QTest::addRow("search here") << GroveNavigation::Kind::group << u"g"_s << false << u"搜索结果"_s
                                     << u"围绕你的工作，整理自己的命令工具箱。"_s;
        QTest::addRow("search here, all") << GroveNavigation::Kind::all << u"g"_s << false << u"搜索结果"_s
                                          << u"你的电脑，比想象中更有本领。"_s;
    }
    void headingFollowsNavigationAndSearch() {
        QFETCH(GroveNavigation::Kind, kind);
        QFETCH(QString, query);
        QFETCH(bool, everywhere);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        WindowFixture fixture;
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        CatalogPane* pane = paneOf(fixture);
        // Moves the store to the wanted place and returns the heading that belongs there without a
        // search. This differs from the fetched `title` in the search rows and is what must come
        // back once the search is cleared. The full list is where the store starts, and creating a
        // group navigates to it, so these two cases set no navigation.
        const QString navigationTitle = [&] {
            switch (kind) {
            case GroveNavigation::Kind::all:
                return u"全部命令"_s;
            case GroveNavigation::Kind::favorites:
                store.setNavigation(GroveNavigation::favorites());
                return u"我的收藏"_s;
            case GroveNavigation::Kind::category:
                store.setNavigation(GroveNavigation::ofCategory(CommandCategory::network));
                // The fetched QString `title` hides the function of the same name, hence the
                // leading colons.
                return ::title(CommandCategory::network);
            case GroveNavigation::Kind::group:
                store.createGroup(u"发布工具"_s);
                return u"发布工具"_s;
            case GroveNavigation::Kind::newCommands:
                store.setNavigation(GroveNavigation::newCommands());
                return u"新增命令"_s;
            }
            return QString();
        }();
        store.setSearchEverywhere(everywhere);
        store.setQuery(query);

        QCOMPARE(findByName<QLabel>(u"列表标题"_s, pane)->text(), title);
        QCOMPARE(findByName<QLabel>(u"列表说明"_s, pane)->text(), subtitle);
        auto* field = findByName<QLineEdit>(u"搜索命令"_s, pane);
        QCOMPARE(field->text(), query);
        QCOMPARE(field->placeholderText(), u"搜索命令、用途或路径…"_s);
        // One flag decides four things: the clear button and the two scope buttons show only while
        // there is a search text, and the shortcut hint only while there is none.
        const bool searching = !query.isEmpty();
        QCOMPARE(findByName<IconButton>(u"清空搜索"_s, pane) != nullptr, searching);
        QCOMPARE(findByName<QLabel>(u"Ctrl F"_s, pane) == nullptr, searching);
        auto* everywhereButton = findByName<PlainButton>(u"全部命令"_s, pane);
        auto* hereButton = findByName<PlainButton>(u"当前分类或分组"_s, pane);
        QCOMPARE(everywhereButton != nullptr, searching);
        QCOMPARE(hereButton != nullptr, searching);
        // The scope in force is drawn in the accent colour and the other one muted. The test then
        // clicks the muted button, so the store's setting has to flip: from everywhere to here, or
        // the other way round.
        if (searching) {
            QCOMPARE(everywhereButton->color(), everywhere ? Theme::accentInk() : Theme::muted());
            QCOMPARE(hereButton->color(), everywhere ? Theme::muted() : Theme::accentInk());
            // The scope switch writes the store.
            (everywhere ? hereButton : everywhereButton)->click();
            QCOMPARE(store.searchEverywhere(), !everywhere);
        }

        // Clearing the search brings the navigation's heading back.
        if (searching)
            findByName<IconButton>(u"清空搜索"_s, pane)->click();
        // Rows without a search text reach these checks too, with nothing cleared, and expect the
        // same state.
        QCOMPARE(store.query(), QString());
        QCOMPARE(field->text(), QString());
        QCOMPARE(findByName<QLabel>(u"列表标题"_s, pane)->text(), navigationTitle);
        QCOMPARE(findByName<IconButton>(u"清空搜索"_s, pane), nullptr);
        QVERIFY(findByName<QLabel>(u"Ctrl F"_s, pane));
    }

    // What the user types reaches the store at once; a search text set elsewhere while they type
    // waits until they leave the field.
    void searchFieldNeverOverwritesTyping() {
        WindowFixture fixture;
        fixture.showAndWait();
        CatalogPane* pane = paneOf(fixture);
        auto* field = findByName<QLineEdit>(u"搜索命令"_s, pane);
        // A widget gets the keyboard focus only in an active window, so the window is activated
        // before the search field is focused.
        fixture.window().activateWindow();
        pane->focusSearch();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, u"gi"_s);
        QCOMPARE(fixture.store().query(), u"gi"_s);
        QCOMPARE(findByName<QLabel>(u"列表标题"_s, pane)->text(), u"搜索结果"_s);

        // The field still reads "gi" while the store holds "ssh". The next key makes the field
        // "git", and that text replaces "ssh" in the store, so the user's typing wins.
        fixture.store().setQuery(u"ssh"_s);
        QCOMPARE(field->text(), u"gi"_s);
        QTest::keyClick(field, u't');
        QCOMPARE(fixture.store().query(), u"git"_s);

        fixture.store().setQuery(u"ssh"_s);
        // Taking the focus away ends the typing, and the store's waiting "ssh" appears in the
        // field at once. From then on a new query shows without delay, as "tar" does below.
        findByName<IconButton>(u"重新扫描"_s, pane)->setFocus();
        QCOMPARE(field->text(), u"ssh"_s);
        fixture.store().setQuery(u"tar"_s);
        QCOMPARE(field->text(), u"tar"_s);
    }

    // The button for clearing filters is expected when a search text or a source filter is set,
    // and the one leading to all commands when a group is open. A search text changes the
    // explanation wherever it is used; a source filter in the favourites keeps the hint about the
    // star.
    void emptyStateExplainsWhyNothingIsListed_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("clearFilters");
        QTest::addColumn<bool>("showAll");
        QTest::addRow("no favorites") << u"favorites"_s
                                      << QStringList{u"这个工具箱还很安静"_s, u"点击命令旁的星标，把它放到这里。"_s}
                                      << false << false;
        QTest::addRow("empty group") << u"group"_s
                                     << QStringList{u"这个工具箱还很安静"_s,
                                                    u"在命令详情中勾选分组，\n同一个命令可以加入多个工具箱。"_s}
                                     << false << true;
        QTest::addRow("search without hits")
            << u"search"_s << QStringList{u"没有找到匹配的命令"_s, u"试试命令名称，或用“下载”“文件”等用途关键词。"_s}
            << true << false;
        QTest::addRow("search in an empty group")
            << u"group search"_s
            << QStringList{u"没有找到匹配的命令"_s, u"试试命令名称，或用“下载”“文件”等用途关键词。"_s} << true
            << true;
        QTest::addRow("source filter leaves nothing")
            << u"source"_s << QStringList{u"这个工具箱还很安静"_s, u"可以切换来源筛选，或重新扫描本机命令。"_s} << true
            << false;
        QTest::addRow("source filter in favorites")
            << u"favorites source"_s
            << QStringList{u"这个工具箱还很安静"_s, u"点击命令旁的星标，把它放到这里。"_s} << true << false;
    }
    void emptyStateExplainsWhyNothingIsListed() {
        QFETCH(QString, scenario);
        QFETCH(QStringList, texts);
        QFETCH(bool, clearFilters);
        QFETCH(bool, showAll);
        WindowFixture fixture;
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        CatalogPane* pane = paneOf(fixture);
        // The scenario's words act as switches and can be combined: "group search" both creates an
        // empty group and sets a query, and "favorites source" opens the favourites and filters by
        // source.
        if (scenario.contains(u"favorites"_s))
            store.setNavigation(GroveNavigation::favorites());
        if (scenario.contains(u"group"_s))
            store.createGroup(u"空的分组"_s);
        // jq is made a favourite first, so the favourites are not empty by themselves. It comes
        // from Homebrew, so the filter for developer tools is what removes it.
        if (scenario.contains(u"source"_s)) {
            store.toggleFavorite(u"jq"_s);
            store.setSource(u"开发工具"_s);
        }
        if (scenario.contains(u"search"_s))
            store.setQuery(u"没有这样的命令"_s);
        QTRY_VERIFY(store.results().isEmpty());
        // The list can be empty while a filter run is still going on, and the explanation is
        // compared only once that has ended.
        QTRY_VERIFY(!store.filtering());

        QTRY_COMPARE(emptyStateTexts(pane), texts);
        QCOMPARE(findByName<QPushButton>(u"清除筛选"_s, pane) != nullptr, clearFilters);
        QCOMPARE(findByName<QPushButton>(u"去全部命令中挑选"_s, pane) != nullptr, showAll);
        QVERIFY(!pane->table()->isVisibleTo(pane));
        // The replacement changes `scenario` itself, which is not read again below. "group search"
        // gives the name catalog-empty-group-search.
        saveScreenshot(&fixture.window(), u"catalog-empty-"_s + scenario.replace(u' ', u'-'));

        // One click has to reset both the query and the source, whichever of them was set, and the
        // source picker has to show the reset value as well.
        if (clearFilters) {
            findByName<QPushButton>(u"清除筛选"_s, pane)->click();
            QCOMPARE(store.query(), QString());
            QCOMPARE(store.source(), GroveStore::allSources);
            QCOMPARE(findByName<GrovePicker>(u"来源"_s, pane)->selection().toString(), GroveStore::allSources);
        }
        // Filters were cleared just above, so going to all commands lists the full 12 even in the
        // scenario that also had a search text.
        if (showAll) {
            findByName<QPushButton>(u"去全部命令中挑选"_s, pane)->click();
            QCOMPARE(store.navigation(), GroveNavigation::all());
            QTRY_COMPARE(store.results().size(), WindowFixture::fixtureScan().commands.size());
            QVERIFY(pane->table()->isVisibleTo(pane));
        }
    }

    void footerTellsAboutTheLastScan_data() {
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QString>("prefix");
        QTest::addRow("complete") << QStringList() << QString();
        QTest::addRow("limit reached") << QStringList{u"已达到 50000 个条目上限"_s} << u"扫描范围未完整 · "_s;
    }
    void footerTellsAboutTheLastScan() {
        QFETCH(QStringList, warnings);
        QFETCH(QString, prefix);
        PaneFixture fixture(generatedScan(3, warnings));
        // Before the first scan result there is nothing to tell.
        QCOMPARE(statusText(&fixture.pane()), u"等待建立本地索引"_s);
        fixture.showAndWait(3);
        // An empty generated scan is enough here, as its time is fixed. The expected text converts
        // 14:15 UTC to local time and formats it in the default locale, so the test holds in any
        // time zone. The elapsed 1.5 seconds are shown with two decimals.
        const QDateTime scanned = generatedScan(0).scannedAt;
        QCOMPARE(statusText(&fixture.pane()),
                 prefix + u"37 个目录 · 耗时 1.50 秒 · "_s +
                     QLocale().toString(scanned.toLocalTime().time(), QLocale::ShortFormat) + u" 更新"_s);
        QVERIFY(findByName<QLabel>(u"只读扫描"_s, &fixture.pane()));
        QCOMPARE(findByName<QLabel>(u"扫描状态"_s, &fixture.pane())->parentWidget()->height(), 36);
    }

    // Below a thousand no separator appears. 1234 commands need the comma that the locale set in
    // initTestCase brings.
    void countUsesTheLocaleGrouping_data() {
        QTest::addColumn<int>("commands");
        QTest::addColumn<QString>("count");
        QTest::addRow("one") << 1 << u"1 个命令"_s;
        QTest::addRow("thousands") << 1234 << u"1,234 个命令"_s;
    }
    void countUsesTheLocaleGrouping() {
        QFETCH(int, commands);
        QFETCH(QString, count);
        PaneFixture fixture(generatedScan(commands));
        fixture.showAndWait(commands);
        QCOMPARE(findByName<QLabel>(u"命令数量"_s, &fixture.pane())->text(), count);
    }

    // A click writes the store's selection; a selection from elsewhere moves the highlight and
    // scrolls it into view; one that is not listed clears the highlight and stays in the store.
    void highlightFollowsTheStoreBothWays() {
        // With 300 rows, row 250 lies far below the visible part of a pane 640 pixels high, so it
        // can come into view only by scrolling.
        PaneFixture fixture(generatedScan(300));
        fixture.showAndWait(300);
        GroveStore& store = fixture.store();
        CommandTable& table = fixture.table();
        // The store selects a command by itself after the first scan, and the table may take that
        // over a little later. The clicks start once the two agree.
        QTRY_COMPARE(table.highlightedName(), store.selection());

        const QModelIndex second = table.model()->index(1, 0);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(second).center());
        QCOMPARE(store.selection(), u"cmd00001"_s);
        QCOMPARE(table.highlightedName(), u"cmd00001"_s);

        store.setSelection(u"cmd00250"_s);
        QCOMPARE(table.highlightedName(), u"cmd00250"_s);
        QVERIFY(table.viewport()->rect().contains(table.visualRect(rowNamed(table, u"cmd00250"_s))));

        // The spy starts just before the change, so the one signal it counts is the store's own. A
        // second would mean that the table had reported its cleared highlight as a new selection.
        QSignalSpy writes(&store, &GroveStore::selectionChanged);
        store.setSelection(u"not-listed"_s);
        QCOMPARE(table.highlightedName(), std::nullopt);
        QCOMPARE(store.selection(), u"not-listed"_s);
        QCOMPARE(writes.size(), 1); // the table wrote nothing back
    }

    void clickBelowTheRowsClearsOnlyTheHighlight() {
        PaneFixture fixture(generatedScan(3));
        fixture.showAndWait(3);
        CommandTable& table = fixture.table();
        const QModelIndex last = table.model()->index(2, 0);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(last).center());
        QCOMPARE(fixture.store().selection(), u"cmd00002"_s);

        // The point lies 40 pixels below the last row and 20 from its left edge. Three rows leave
        // the lower part of the pane free, so no row is hit.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(last).bottomLeft() + QPoint(20, 40));
        QCOMPARE(table.highlightedName(), std::nullopt);
        QCOMPARE(fixture.store().selection(), u"cmd00002"_s);
        // The next update of the list highlights it again.
        fixture.store().setOrder(CatalogOrder::reverse);
        // Reversing the order moves cmd00002 from the last row to the first. The rows are
        // therefore rebuilt, and the selection the store has kept is applied to them again.
        QTRY_COMPARE(table.highlightedName(), u"cmd00002"_s);
    }

    void selectedRowIsPaintedOnSelectionPaper() {
        PaneFixture fixture(generatedScan(3));
        fixture.showAndWait(3);
        CommandTable& table = fixture.table();
        fixture.store().setSelection(u"cmd00001"_s);
        table.setFocus(); // the highlight keeps its colours with the keyboard focus on the list
        const QImage image = fixture.pane().grab().toImage();
        // The picture shows the whole pane, whereas row rectangles are relative to the table's
        // viewport, so the viewport's offset has to be added to each point.
        const QPoint origin = table.viewport()->mapTo(&fixture.pane(), QPoint(0, 0));
        // Reads one background pixel, 9 from the left edge and 35 from the top of the row. This
        // takes one picture pixel for each widget pixel.
        const auto probe = [&](int row) {
            const QRect rect = table.visualRect(table.model()->index(row, 0));
            return image.pixel(origin + QPoint(rect.left() + 9, rect.top() + 35));
        };
        QVERIFY(near(probe(1), Theme::selectionPaper()));
        // The neighbours above and below have to keep the plain paper, which shows that the
        // selection colour does not spill over.
        QVERIFY(near(probe(0), Theme::paper()));
        QVERIFY(near(probe(2), Theme::paper()));
    }

    // When no command matches every word, the related ones are listed under a heading; the count
    // says how many matched, and each row below the heading works as any other.
    void relatedCommandsFollowUnderTheirHeading() {
        WindowFixture fixture;
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        CatalogPane* pane = paneOf(fixture);
        CommandTable& table = *pane->table();
        // No command of the fixture matches both words, so nothing counts as a match and the list
        // consists of related commands alone. That is why the heading sits on row 0 while the
        // count reads zero.
        store.setQuery(u"下载 git"_s);
        QTRY_VERIFY(!store.filtering() && !store.results().isEmpty());
        QCOMPARE(store.matchedCount(), 0);
        QCOMPARE(table.listModel()->relatedRow(), 0);
        QCOMPARE(findByName<QLabel>(u"命令数量"_s, pane)->text(), u"0 个命令"_s);
        const QModelIndex first = table.model()->index(0, 0);
        QVERIFY(first.data(CommandListModel::RelatedHeadingRole).toBool());
        QVERIFY(!table.model()->index(1, 0).data(CommandListModel::RelatedHeadingRole).toBool());
        // The heading is part of the first related row and not a row of its own, so that row is
        // taller by the heading's height and row numbers still stand for commands.
        QCOMPARE(table.visualRect(first).height(), CommandRowDelegate::rowHeight + CommandRowDelegate::headingHeight);
        saveScreenshot(&fixture.window(), u"catalog-related"_s);

        const QString name = first.data(CommandListModel::NameRole).toString();
        // The row's rectangle includes the heading. The command's part has to be cut out first, or
        // the star's position would be worked out from the wrong top edge.
        const QRect command = CommandRowDelegate::commandRect(table.visualRect(first), first);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, CommandRowDelegate::starRect(command).center());
        QVERIFY(store.library().favorites.contains(name));

        store.setQuery(u"git"_s);
        // A query with real matches and no related commands gives -1 for the related row, and the
        // first row is back at the plain height.
        QTRY_COMPARE(table.listModel()->relatedRow(), -1);
        QCOMPARE(table.visualRect(table.model()->index(0, 0)).height(), CommandRowDelegate::rowHeight);
    }

    void starTogglesTheFavorite() {
        WindowFixture fixture;
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        CommandTable& table = *paneOf(fixture)->table();
        // Kept as a copy to compare with after the click on the star.
        const std::optional<QString> selected = store.selection();
        const QModelIndex jq = rowNamed(table, u"jq"_s);
        // The click is sent to a point of the viewport, so the row has to be scrolled into view
        // before its rectangle is taken.
        table.scrollTo(jq);
        const QPoint star = CommandRowDelegate::starRect(table.visualRect(jq)).center();

        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, star);
        QVERIFY(store.library().favorites.contains(u"jq"_s));
        QVERIFY(rowNamed(table, u"jq"_s).data(CommandListModel::FavoriteRole).toBool());
        QCOMPARE(store.selection(), selected); // the star is not a click on the row
        // The same point is clicked again, so the test also relies on jq keeping its place in the
        // list after becoming a favourite.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, star);
        QVERIFY(!store.library().favorites.contains(u"jq"_s));

        // From the keyboard: Space on the current row.
        table.setFocus();
        // Making the row current also selects it in the store, which the last check confirms.
        // Space then acts on that row.
        table.setCurrentIndex(rowNamed(table, u"ssh"_s));
        QTest::keyClick(&table, Qt::Key_Space);
        QVERIFY(store.library().favorites.contains(u"ssh"_s));
        QCOMPARE(store.selection(), u"ssh"_s);
    }

    // The entry for groups is expected only when at least one group exists. The three ways of
    // opening the menu have to lead to the same actions.
    void contextMenuOffersTheRowActions_data() {
        QTest::addColumn<MenuOpener>("opener");
        QTest::addColumn<bool>("withGroups");
        QTest::addRow("mouse, no groups") << MenuOpener::mouse << false;
        QTest::addRow("mouse, groups") << MenuOpener::mouse << true;
        QTest::addRow("menu key, groups") << MenuOpener::menuKey << true;
        QTest::addRow("shift F10, no groups") << MenuOpener::shiftF10 << false;
    }
    void contextMenuOffersTheRowActions() {
        QFETCH(MenuOpener, opener);
        QFETCH(bool, withGroups);
        WindowFixture fixture;
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        CommandTable& table = *paneOf(fixture)->table();
        QUuid work;
        if (withGroups) {
            store.createGroup(u"工作"_s);
            // Read before the second group is created, as the last group would then be that one.
            // `work` stays a null id when the test runs without groups.
            work = store.library().groups.constLast().id;
            store.createGroup(u"杂项"_s);
            store.updateLibrary([&](LibraryState& library) { library.toggleMembership(u"git"_s, work); });
            // Creating a group leaves the store on that group, which is empty. git has a row again
            // only after going back to all commands, so the test waits until the full list is
            // there.
            store.setNavigation(GroveNavigation::all());
            QTRY_COMPARE(store.results().size(), WindowFixture::fixtureScan().commands.size());
        }
        // git starts as a favourite, so the first menu offers to remove the star and the second
        // one to set it.
        store.toggleFavorite(u"git"_s);

        QMenu* menu = openMenu(table, rowNamed(table, u"git"_s), opener);
        QVERIFY(menu);
        const QStringList expected = withGroups ? QStringList{u"复制命令名称"_s, u"取消收藏"_s, u"加入 / 移出分组"_s}
                                                : QStringList{u"复制命令名称"_s, u"取消收藏"_s};
        QCOMPARE(actionTexts(menu), expected);
        actionNamed(menu, u"复制命令名称"_s)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"git"_s);
        if (withGroups) {
            // A tick marks the groups the command belongs to. Triggering a ticked entry takes the
            // command out, so the first group, the one in `work`, must no longer contain git.
            QMenu* groups = actionNamed(menu, u"加入 / 移出分组"_s)->menu();
            QCOMPARE(actionTexts(groups), (QStringList{u"✓ 工作"_s, u"杂项"_s}));
            actionNamed(groups, u"✓ 工作"_s)->trigger();
            QVERIFY(!store.library().groups.constFirst().members.contains(u"git"_s));
        }
        // Triggering an action from code does not close the menu, so the same menu serves several
        // actions and is closed by hand afterwards.
        actionNamed(menu, u"取消收藏"_s)->trigger();
        QVERIFY(!store.library().favorites.contains(u"git"_s));
        menu->close();

        // A second menu is opened because the texts are set for the state at opening: the star
        // action has changed and the tick is gone.
        menu = openMenu(table, rowNamed(table, u"git"_s), opener);
        QVERIFY(actionNamed(menu, u"收藏命令"_s));
        if (withGroups) {
            QMenu* groups = actionNamed(menu, u"加入 / 移出分组"_s)->menu();
            QCOMPARE(actionTexts(groups), (QStringList{u"工作"_s, u"杂项"_s}));
        }
        menu->close();
    }

    // Until the cached catalog has been read nothing is known: the list is blank rather than
    // explaining an emptiness that may not be there.
    void listStaysBlankWhileTheCacheIsRead() {
        // The loader waits on this semaphore, and the test holds a share in it to let it go later.
        // The constructor returns in the meantime, so the store has to read the cache away from
        // the GUI thread; otherwise the test would hang right here.
        auto release = std::make_shared<QSemaphore>();
        WindowFixture fixture(std::nullopt, [release](GroveStore::Environment& environment) {
            environment.loadCatalog = [release](const QString&) {
                release->acquire();
                return std::optional<ScanResult>();
            };
        });
        // Raised before the loader is released, so the first scan that follows stays open long
        // enough for its message to be seen.
        fixture.holdScan->store(true);
        fixture.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window()));
        CatalogPane* pane = paneOf(fixture);
        QVERIFY(fixture.store().startingUp());
        QVERIFY(pane->table()->isVisibleTo(pane));
        QCOMPARE(pane->table()->model()->rowCount(), 0);
        // The table is visible but has no rows, and no explanation may stand in its place yet.
        QCOMPARE(emptyStateTexts(pane), QStringList());

        release->release(); // no cache: the first scan starts
        QTRY_VERIFY(emptyStateTexts(pane).contains(u"正在发现你的命令…"_s));
        QVERIFY(!fixture.store().startingUp());
        fixture.holdScan->store(false);
        // Waits for the scan to end before the fixture is destroyed.
        QTRY_VERIFY(!fixture.store().scanning());
    }

    void rescanButtonStopsARunningScan() {
        WindowFixture fixture;
        fixture.holdScan->store(true);
        // With the scan held, this waits for the window alone and not for the list.
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        CatalogPane* pane = paneOf(fixture);
        QTRY_VERIFY(store.scanning());
        QVERIFY(!fixture.window().rescanAction()->isEnabled());
        // One button serves both purposes and changes its accessible name with the state. Looking
        // for the rescan name must therefore find nothing while a scan runs.
        QVERIFY(!findByName<IconButton>(u"重新扫描"_s, pane));
        auto* stop = findByName<IconButton>(u"停止扫描"_s, pane);
        QVERIFY(stop);
        QCOMPARE(stop->toolTip(), u"停止扫描"_s);
        QCOMPARE(stop->symbol(), u"stop"_s);
        // The numbers come from the scripted scan, which reports folder 1 of 3 before it starts to
        // wait.
        QTRY_COMPARE(statusText(pane), u"扫描目录 1 / 3"_s);
        QVERIFY(emptyStateTexts(pane).contains(u"正在发现你的命令…"_s));
        saveScreenshot(&fixture.window(), u"catalog-scanning"_s);

        // holdScan is still set at this point, so it is the stop request that ends the scripted
        // scan.
        stop->click();
        QTRY_VERIFY(!store.scanning());
        QCOMPARE(store.progress(), u"已停止扫描，保留上次索引。"_s);
        QVERIFY(fixture.window().rescanAction()->isEnabled());
        auto* rescan = findByName<IconButton>(u"重新扫描"_s, pane);
        QVERIFY(rescan);
        QCOMPARE(rescan->toolTip(), u"重新扫描 Ctrl R"_s);
        QCOMPARE(rescan->symbol(), u"arrow.clockwise"_s);
        // The stopped scan was the first one and its result is not taken over, so the status reads
        // as it does before any scan.
        QCOMPARE(statusText(pane), u"等待建立本地索引"_s);

        // The same button starts the next scan.
        fixture.holdScan->store(false);
        // The hold was lifted just above, so this scan runs to its end and fills the list.
        rescan->click();
        QTRY_COMPARE(store.results().size(), WindowFixture::fixtureScan().commands.size());
    }

    void pickersWriteTheStore() {
        WindowFixture fixture;
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        CatalogPane* pane = paneOf(fixture);
        auto* source = findByName<GrovePicker>(u"来源"_s, pane);
        auto* order = findByName<GrovePicker>(u"排序"_s, pane);
        QStringList sourceTitles;
        for (const GroveChoice& choice : source->choices())
            sourceTitles.append(choice.title);
        // The picker offers the choice for all sources first and then the store's own values in
        // their order.
        QCOMPARE(sourceTitles, QStringList{GroveStore::allSources} + store.sourceValues());
        QStringList orderTitles;
        for (const GroveChoice& choice : order->choices())
            orderTitles.append(choice.title);
        QCOMPARE(orderTitles, (QStringList{u"常用优先"_s, u"名称 A → Z"_s, u"名称 Z → A"_s}));

        // Emitting `picked` stands for a choice made in the open list. The picker's selection is
        // checked too, as it has to follow the value the store took.
        emit order->picked(u"名称 Z → A"_s);
        QCOMPARE(store.order(), CatalogOrder::reverse);
        QCOMPARE(order->selection().toString(), u"名称 Z → A"_s);
        emit source->picked(u"Homebrew / 本地"_s);
        QCOMPARE(store.source(), u"Homebrew / 本地"_s);
        // Commands under /usr/local/bin do not count for this source: zz-undescribed, git and
        // python3 are left out although each has a path there.
        QTRY_COMPARE(store.results().size(), 1); // jq
        QCOMPARE(findByName<QLabel>(u"命令数量"_s, pane)->text(), u"1 个命令"_s);
    }

    void screenshots() {
        if (qEnvironmentVariableIsEmpty("TOOLGROVE_SCREENSHOTS"))
            QSKIP("screenshots are taken when TOOLGROVE_SCREENSHOTS names a folder");
        WindowFixture fixture;
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        store.setSelection(u"git"_s);
        store.toggleFavorite(u"git"_s);
        saveScreenshot(&fixture.window(), u"catalog-all"_s);

        store.setQuery(u"文件"_s);
        // The old list is not empty either, so the end of filtering has to be awaited as well
        // before the picture is taken.
        QTRY_VERIFY(!store.filtering() && !store.results().isEmpty());
        saveScreenshot(&fixture.window(), u"catalog-search"_s);
        store.setQuery(QString());
        QTRY_VERIFY(!store.filtering());

        auto* source = findByName<GrovePicker>(u"来源"_s, paneOf(fixture));
        source->open();
        // The list is tested for null first, as it need not be there at the moment the picker is
        // asked to open.
        QTRY_VERIFY(source->list() && source->list()->isVisible());
        saveScreenshot(&fixture.window(), u"catalog-source-picker-window"_s);
        // The open list is a widget of its own that a picture of the window does not contain, so
        // it is saved separately.
        saveScreenshot(source->list(), u"catalog-source-picker"_s);
        source->close();
    }
};

// Supplies a main function that creates the application object the widgets need and runs the test
// slots. The moc output is included below because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_MAIN(CatalogTest)
#include "tst_catalog.moc"
