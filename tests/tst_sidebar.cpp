/*
 * Drives the sidebar inside a real main window and checks both what is drawn and what reaches the
 * store. Window tests build a WindowFixture, show it, find the SidebarView among its children,
 * change the store or send input, and then read back rows, labels, popups and dialogs. Editors,
 * menus and dialogs open and close through the event loop, so those checks poll with the QTRY
 * macros instead of reading once. The expected counts rest on the fixture's catalog of 12
 * commands, and the expected texts are the Chinese interface strings spelled out in full.
 */
#include "WindowFixture.h"

#include "groups/GroupEditorView.h"
#include "sidebar/NavRow.h"
#include "sidebar/SidebarView.h"
#include "theme/Theme.h"
#include "widgets/IconButton.h"
#include "widgets/PlainButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first SidebarView below the window, or null if there is none. Callers use the result without
// a check, so call this only once the window has built its content.
SidebarView* sidebarOf(WindowFixture& fixture) {
    return fixture.window().findChild<SidebarView*>();
}

// Compares titles exactly and returns the first match, so of two groups with the same name only
// the upper row is found. Null means that no row has the title, which the delete test uses as its
// proof that a row is gone.
NavRow* rowTitled(SidebarView* sidebar, const QString& title) {
    for (NavRow* row : sidebar->rows()) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

// Creates the group and fills it in one library update, so the sidebar sees a single change.
// Membership is toggled, not set: a name given twice would be taken out again, which the QSet
// parameter rules out. The id is returned right after the call, so this relies on updateLibrary
// running the callback before it returns.
QUuid addGroup(WindowFixture& fixture, const QString& name, const QSet<QString>& members = {}) {
    QUuid id;
    fixture.store().updateLibrary([&](LibraryState& library) {
        id = library.createGroup(name);
        for (const QString& member : members)
            library.toggleMembership(member, id);
    });
    return id;
}

// Renders the widget off screen and samples the middle pixel. The position is computed from the
// image's own size, not the widget's, so it stays in the middle when the display scale makes the
// image larger than the widget.
QColor centreColour(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Whether text in the accent colour (red far above green) is drawn within `area` of `image`.
bool drawsAccentInk(const QImage& image, const QRect& area) {
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive comparisons. The area has to lie within the image, because pixel() does not accept
    // coordinates outside it.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Grey, black and white text has red equal to green, so its difference is 0, while a
            // pixel such as (200, 80, 60) gives 120 and counts. The margin of 60 leaves out faint
            // tints at the edges of glyphs.
            if (qRed(pixel) - qGreen(pixel) > 60)
                return true;
        }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(GroveNavigation)

// The sidebar: its rows and counts, the active row, the status line, and the group editor and
// delete confirmation it opens.
class SidebarTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The default locale is shared
    // by the whole process and one test below changes it, so without this reset the later tests
    // would see counts grouped in the style of the last row that ran.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Reads rows by position: 0 is the whole catalog, 1 the favorites, 2 to 11 the ten categories,
    // and the groups follow from 12 in the order they were created. A new category shifts the
    // group indexes, so the numbers below have to move with it.
    void rowsListEveryDestinationWithItsCount() {
        WindowFixture fixture;
        fixture.showAndWait();
        fixture.store().updateLibrary([](LibraryState& library) {
            // A favorite that names no installed command is not counted.
            library.favorites = {u"git"_s, u"jq"_s, u"not-installed"_s};
        });
        // Two of the three members are in the catalog and "gone" is not, so the row for this group
        // is expected to show 2 and not 3.
        const QUuid tools = addGroup(fixture, u"每天都会用"_s, {u"curl"_s, u"ls"_s, u"gone"_s});
        const QUuid empty = addGroup(fixture, u"空的"_s);
        SidebarView* sidebar = sidebarOf(fixture);
        const QList<NavRow*> rows = sidebar->rows();

        // Comparing the full title list checks order and completeness together; a missing, extra
        // or misplaced row fails here before the index-based checks below can mislead.
        QStringList titles;
        for (const NavRow* row : rows)
            titles.append(row->title());
        QStringList expected{u"全部命令"_s, u"我的收藏"_s};
        for (const CommandCategory category : CommandCategories::allCases)
            expected.append(title(category));
        expected += {u"每天都会用"_s, u"空的"_s};
        QCOMPARE(titles, expected);

        QCOMPARE(rows.at(0)->count(), 12);
        // Three favorites were stored, but one names no installed command, which leaves 2.
        QCOMPARE(rows.at(1)->count(), 2);
        QCOMPARE(rows.at(12)->count(), 2);
        QCOMPARE(rows.at(12)->destination(), GroveNavigation::ofGroup(tools));
        QCOMPARE(rows.at(13)->count(), 0);
        QCOMPARE(rows.at(13)->destination(), GroveNavigation::ofGroup(empty));
        // Every category has its row, also one without commands; the counts add up to the catalog.
        qsizetype sum = 0;
        // Remembers whether at least one category came out with count 0. Without such a category
        // the test could not show that empty ones keep their row.
        bool sawEmptyCategory = false;
        for (qsizetype i = 2; i < 12; ++i) {
            sum += rows.at(i)->count();
            sawEmptyCategory = sawEmptyCategory || rows.at(i)->count() == 0;
            // The accessible name joins title and count with a full-width comma, and the count is
            // written without digit grouping.
            QCOMPARE(rows.at(i)->accessibleName(),
                     u"%1，%2 个命令"_s.arg(rows.at(i)->title()).arg(rows.at(i)->count()));
        }
        // The sum reaches 12 only if each catalog command falls into exactly one category; a
        // command counted twice or left out changes it.
        QCOMPARE(sum, 12);
        QVERIFY(sawEmptyCategory);
        for (const NavRow* row : rows)
            QCOMPARE(row->height(), 34);

        // Counts follow the library at once.
        fixture.store().toggleFavorite(u"ls"_s);
        // The rows are asked for again instead of reusing the list taken above, so the check holds
        // even if the update replaced row widgets. "ls" was no favorite before, so the toggle adds
        // it and 2 becomes 3.
        QCOMPARE(sidebar->rows().at(1)->count(), 3);
        QCOMPARE(sidebar->rows().at(1)->accessibleName(), u"我的收藏，3 个命令"_s);
        // Lets pending layout and paint events run, so that the screenshot shows the updated
        // counts.
        QCoreApplication::processEvents();
        saveScreenshot(sidebar, u"sidebar-groups"_s);
    }

    void countsAreGroupedOnScreenOnly_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spoken");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // The count is wrapped in qsizetype because Qt Test requires the type of a value to match
        // its column exactly; a plain int literal would be refused at run time.
        QTest::newRow("zero") << english << qsizetype(0) << u"0"_s << u"全部命令，0 个命令"_s;
        QTest::newRow("below a thousand") << english << qsizetype(999) << u"999"_s << u"全部命令，999 个命令"_s;
        QTest::newRow("english thousands") << english << qsizetype(1234) << u"1,234"_s << u"全部命令，1234 个命令"_s;
        QTest::newRow("german millions") << QLocale(QLocale::German, QLocale::Germany) << qsizetype(1234567)
                                         << u"1.234.567"_s << u"全部命令，1234567 个命令"_s;
        QTest::newRow("chinese") << QLocale(QLocale::Chinese, QLocale::China) << qsizetype(50000) << u"50,000"_s
                                 << u"全部命令，50000 个命令"_s;
    }
    // The number on screen follows the locale's digit grouping, while the accessible name keeps
    // plain digits: 1234567 under the German locale shows as 1.234.567 and is spoken as 1234567.
    void countsAreGroupedOnScreenOnly() {
        QFETCH(QLocale, locale);
        QFETCH(qsizetype, count);
        QFETCH(QString, shown);
        QFETCH(QString, spoken);
        // Set before the row gets its content, so the count text is formed under this locale.
        // init() puts the usual locale back for the next row.
        QLocale::setDefault(locale);
        NavRow row;
        row.setContent(u"全部命令"_s, u"square.grid.2x2"_s, count, GroveNavigation::all());
        QCOMPARE(row.countText(), shown);
        QCOMPARE(row.accessibleName(), spoken);
    }

    void exactlyTheChosenRowIsActive_data() {
        QTest::addColumn<int>("destination"); // 0 all, 1 favorites, 2 a category, 3 the group, 4 a deleted group
        QTest::addColumn<QString>("active");  // empty: no row
        QTest::newRow("all") << 0 << u"全部命令"_s;
        QTest::newRow("favorites") << 1 << u"我的收藏"_s;
        QTest::newRow("category") << 2 << title(CommandCategory::network);
        QTest::newRow("group") << 3 << u"服务器排查"_s;
        // An empty expected title means that no row may be active: the view points at a group the
        // sidebar does not list.
        QTest::newRow("deleted group") << 4 << QString();
    }
    void exactlyTheChosenRowIsActive() {
        QFETCH(int, destination);
        QFETCH(QString, active);
        WindowFixture fixture;
        fixture.showAndWait();
        const QUuid group = addGroup(fixture, u"服务器排查"_s);
        // The order of this list is the meaning of the destination column: index 0 is the whole
        // catalog and index 4 is a group with a fresh random id that the library does not contain.
        const QList<GroveNavigation> navigations{
            GroveNavigation::all(), GroveNavigation::favorites(), GroveNavigation::ofCategory(CommandCategory::network),
            GroveNavigation::ofGroup(group), GroveNavigation::ofGroup(QUuid::createUuid())};
        // Start elsewhere, so the row has to follow the change.
        fixture.store().setNavigation(GroveNavigation::ofCategory(CommandCategory::media));
        fixture.store().setNavigation(navigations.at(destination));

        // Collects the titles of all active rows instead of testing the expected one alone, so a
        // row that failed to give up its active state shows as a second entry.
        QStringList activeRows;
        for (const NavRow* row : sidebarOf(fixture)->rows()) {
            if (row->isActive())
                activeRows.append(row->title());
        }
        QCOMPARE(activeRows, active.isEmpty() ? QStringList() : QStringList{active});
    }

    // Covers the two ways to choose a row. A click navigates at once; with the keyboard the arrows
    // move only the focus, and the store changes when Return or Space is pressed on the focused
    // row.
    void rowsAreChosenByPointerAndKeyboard() {
        WindowFixture fixture;
        fixture.showAndWait();
        SidebarView* sidebar = sidebarOf(fixture);
        QTest::mouseClick(rowTitled(sidebar, u"我的收藏"_s), Qt::LeftButton);
        QCOMPARE(fixture.store().navigation(), GroveNavigation::favorites());

        // Tab reaches the list once, at the active row; the arrows move, Return and Space choose.
        fixture.window().activateWindow();
        NavRow* favorites = rowTitled(sidebar, u"我的收藏"_s);
        // The focus policy is a set of flags, so the Tab bit is tested by itself. Just the active
        // row carries it, which makes the whole list one Tab stop.
        QVERIFY(favorites->focusPolicy() & Qt::TabFocus);
        for (NavRow* row : sidebar->rows()) {
            if (row != favorites)
                QVERIFY(!(row->focusPolicy() & Qt::TabFocus));
        }
        favorites->setFocus(Qt::TabFocusReason);
        QTest::keyClick(favorites, Qt::Key_Down);
        // The first Down has moved the focus from row 1 to row 2, so the second key goes to
        // whichever widget holds the focus now; sent to the favorites row again, it would not test
        // the next step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        NavRow* second = sidebar->rows().at(3);
        QTRY_VERIFY(second->hasFocus());
        // Two arrow presses have moved the focus to row 3, yet the store still shows the
        // favorites: moving alone must not navigate.
        QCOMPARE(fixture.store().navigation(), GroveNavigation::favorites());
        QTest::keyClick(second, Qt::Key_Return);
        QCOMPARE(fixture.store().navigation(), second->destination());
        QTest::keyClick(second, Qt::Key_Up);
        QTRY_VERIFY(sidebar->rows().at(2)->hasFocus());
        QTest::keyClick(sidebar->rows().at(2), Qt::Key_Space);
        QCOMPARE(fixture.store().navigation(), sidebar->rows().at(2)->destination());
        // Up from the first row stays there.
        sidebar->rows().at(0)->setFocus();
        QTest::keyClick(sidebar->rows().at(0), Qt::Key_Up);
        QVERIFY(sidebar->rows().at(0)->hasFocus());
    }

    // Follows one scan from start to end and checks that the status text and the colour of the dot
    // change together.
    void statusFollowsTheScan() {
        WindowFixture fixture;
        // Set before the window is shown, because the scan starts with it and could otherwise
        // finish before the running state is looked at.
        fixture.holdScan->store(true);
        fixture.showAndWait();
        SidebarView* sidebar = sidebarOf(fixture);
        QTRY_VERIFY(fixture.store().scanning());
        QVERIFY(findLabel(sidebar, u"正在发现本地命令"_s));
        auto* dot = sidebar->findChild<QLabel*>(u"statusDot"_s);
        QVERIFY(dot);
        // rgb() leaves out transparency, so only the red, green and blue of the sampled pixel have
        // to match the theme.
        QCOMPARE(centreColour(dot).rgb(), Theme::accentInk().rgb());

        fixture.holdScan->store(false);
        QTRY_VERIFY(!fixture.store().scanning());
        QVERIFY(findLabel(sidebar, u"本地索引 · 离线可用"_s));
        QVERIFY(!findLabel(sidebar, u"正在发现本地命令"_s));
        QCOMPARE(centreColour(dot).rgb(), Theme::ready().rgb());
    }

    // A second press on the button must leave the popup as it is: neither closed nor closed and
    // opened anew. A press elsewhere still dismisses it.
    void scopeButtonOpensAndNeverCloses() {
        WindowFixture fixture;
        fixture.showAndWait();
        auto* button = findByName<PlainButton>(u"扫描范围与状态"_s, sidebarOf(fixture));
        QVERIFY(button);
        QCOMPARE(button, sidebarOf(fixture)->scopeButton());
        // Real clicks through the window: the open popup sees the second press first.
        QWindow* window = fixture.window().windowHandle();
        // The clicks below are sent to the native window, so the centre of the button has to be
        // expressed in window coordinates.
        const QPoint onButton = button->mapTo(&fixture.window(), button->rect().center());
        QTest::mouseClick(window, Qt::LeftButton, {}, onButton);
        QTRY_VERIFY(fixture.window().scopeView() && fixture.window().scopeView()->isVisible());
        // A QPointer becomes null when its object is deleted. Holding one shows whether the popup
        // survived the second click or was replaced by a new view.
        const QPointer<ScanScopeView> open = fixture.window().scopeView();
        QTest::mouseClick(window, Qt::LeftButton, {}, onButton);
        // Runs the deletions queued by deleteLater(), which would otherwise still be pending here
        // and let a popup that was closed and scheduled for deletion pass as alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(open && open->isVisible());
        QCOMPARE(fixture.window().scopeView(), open);

        // A click anywhere else closes it.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(fixture.window().width() / 2, 200));
        QTRY_VERIFY(!fixture.window().scopeView());
    }

    void firstGroupCallToActionGivesWayToTheGroup_data() {
        QTest::addColumn<bool>("fromPlus");
        QTest::newRow("call to action") << false;
        QTest::newRow("plus button") << true;
    }
    // Both ways to create the first group open the same editor. After saving, the call to action
    // gives way to the new group's row, which is also the active one.
    void firstGroupCallToActionGivesWayToTheGroup() {
        QFETCH(bool, fromPlus);
        WindowFixture fixture;
        fixture.showAndWait();
        SidebarView* sidebar = sidebarOf(fixture);
        auto* plus = findByName<IconButton>(u"新建分组"_s, sidebar);
        QVERIFY(plus);
        QCOMPARE(plus->toolTip(), u"新建分组"_s);
        QCOMPARE(plus->size(), QSize(22, 22));
        auto* first = findByName<PlainButton>(u"建立第一个工具箱"_s, sidebar);
        QVERIFY(first);
        // Both data rows start from the same empty library, so one of them is enough for the
        // picture.
        if (!fromPlus)
            saveScreenshot(sidebar, u"sidebar-empty-library"_s);

        (fromPlus ? static_cast<QAbstractButton*>(plus) : first)->click();
        GroupEditorView* editor = nullptr;
        // The assignment inside the condition is intended: the macro evaluates it again until an
        // editor is open, and the pointer then stays set for the checks that follow.
        QTRY_VERIFY((editor = openTopLevel<GroupEditorView>()));
        // An item without a group id means a new group; the rename test below expects the id of an
        // existing one here.
        QVERIFY(!editor->item().groupId);
        auto* field = findByName<QLineEdit>(u"分组名称"_s, editor);
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->placeholderText(), u"分组名称"_s);
        QVERIFY(findLabel(editor, u"给工具箱起个名字"_s));
        QCOMPARE(editor->width(), 390);

        // Typed with blanks and a line break: the store keeps the trimmed name.
        field->setText(u"  接口调试\n"_s);
        saveScreenshot(editor, u"group-editor"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!openTopLevel<GroupEditorView>());
        QCOMPARE(fixture.store().library().groups.size(), 1);
        const CommandGroup group = fixture.store().library().groups.constFirst();
        QCOMPARE(group.name, u"接口调试"_s);
        // The button is looked at through the pointer found earlier, so it has to be hidden rather
        // than deleted when the first group arrives.
        QVERIFY(!first->isVisibleTo(sidebar));
        NavRow* row = rowTitled(sidebar, u"接口调试"_s);
        QVERIFY(row && row->isVisibleTo(sidebar));
        QVERIFY(row->isActive());
        // The new group is shown, and it is empty.
        QCOMPARE(fixture.store().navigation(), GroveNavigation::ofGroup(group.id));
        // A group without commands offers a way to the whole catalog in place of a list; the
        // button appears once the empty list has landed, hence the polling.
        QTRY_VERIFY(findByName<QPushButton>(u"去全部命令中挑选"_s, &fixture.window()));
        QVERIFY(fixture.store().results().isEmpty());
    }

    void blankNamesCannotBeSaved_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saves");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << u"   "_s << false;
        QTest::newRow("line breaks and tab") << u"\n\t\n"_s << false;
        // U+3000 is the blank typed with Chinese input methods. It counts as white space when a
        // name is trimmed, so a name made of it alone is blank.
        QTest::newRow("ideographic space") << u"\u3000"_s << false;
        QTest::newRow("one character") << u"a"_s << true;
        // Names need not be unique, since a group is told apart by its id; saving this one leaves
        // two groups of the same name.
        QTest::newRow("same name as another group") << u"重复"_s << true;
    }
    void blankNamesCannotBeSaved() {
        QFETCH(QString, name);
        QFETCH(bool, saves);
        WindowFixture fixture;
        fixture.showAndWait();
        // One group exists beforehand, so a successful save leaves 2 groups and a refused one
        // leaves 1.
        addGroup(fixture, u"重复"_s);
        findByName<IconButton>(u"新建分组"_s, sidebarOf(fixture))->click();
        GroupEditorView* editor = nullptr;
        QTRY_VERIFY((editor = openTopLevel<GroupEditorView>()));
        auto* field = findByName<QLineEdit>(u"分组名称"_s, editor);
        auto* save = findByName<QPushButton>(u"保存"_s, editor);
        field->setText(name);
        QCOMPARE(save->isEnabled(), saves);
        // Return is pressed whether or not the button is enabled, because the key must not get
        // round the disabled button.
        QTest::keyClick(field, Qt::Key_Return);
        if (saves) {
            QTRY_VERIFY(!openTopLevel<GroupEditorView>());
            QCOMPARE(fixture.store().library().groups.size(), 2);
        } else {
            // That something does not happen cannot be polled for, so the editor gets 50 ms in
            // which it could wrongly close.
            QTest::qWait(50);
            QVERIFY(editor->isVisible());
            QCOMPARE(fixture.store().library().groups.size(), 1);
            QTest::keyClick(field, Qt::Key_Escape);
            QTRY_VERIFY(!openTopLevel<GroupEditorView>());
            QCOMPARE(fixture.store().library().groups.size(), 1);
        }
    }

    void renameFromTheMenuStartsWithTheName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("escape");
        QTest::newRow("menu key, new name") << u"  线上排查 "_s << u"线上排查"_s << false;
        QTest::newRow("shift F10, escape keeps the name") << u"别的名字"_s << u"服务器排查"_s << true;
    }
    // Opens the group menu by keyboard, in one of two ways depending on the data row, and follows
    // the rename entry into the editor. Return stores the trimmed name, while Escape leaves the
    // old one.
    void renameFromTheMenuStartsWithTheName() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, escape);
        WindowFixture fixture;
        fixture.showAndWait();
        const QUuid id = addGroup(fixture, u"服务器排查"_s);
        SidebarView* sidebar = sidebarOf(fixture);
        NavRow* row = rowTitled(sidebar, u"服务器排查"_s);
        fixture.window().activateWindow();
        row->setFocus();
        QTRY_VERIFY(row->hasFocus());
        // The menu key (the desktop turns it into a keyboard context menu event) or Shift+F10.
        if (escape) {
            QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            // The event carries the position both in the row and on the screen; both are derived
            // from the same point so that they agree.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), row->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(row, &menuKey);
        }
        QMenu* menu = sidebar->groupMenu();
        QTRY_VERIFY(menu && menu->isVisible());
        QStringList items;
        for (const QAction* action : menu->actions())
            items.append(action->text());
        // The order matters beyond this check: here the first action is triggered as rename, and
        // the delete test triggers the last one as delete.
        QCOMPARE(items, (QStringList{u"重命名分组"_s, u"删除分组"_s}));
        // The entry that deletes is marked as the delete confirmation marks its button.
        const QImage image = menu->grab().toImage();
        QVERIFY(!drawsAccentInk(image, menu->actionGeometry(menu->actions().constFirst())));
        QVERIFY(drawsAccentInk(image, menu->actionGeometry(menu->actions().constLast())));
        // Triggering an action from code does not close its menu, so the menu is closed explicitly
        // before the editor is looked for.
        menu->actions().constFirst()->trigger();
        menu->close();

        GroupEditorView* editor = nullptr;
        QTRY_VERIFY((editor = openTopLevel<GroupEditorView>()));
        QCOMPARE(editor->item().groupId, std::optional<QUuid>(id));
        QVERIFY(findLabel(editor, u"重命名分组"_s));
        auto* field = findByName<QLineEdit>(u"分组名称"_s, editor);
        QCOMPARE(field->text(), u"服务器排查"_s);
        field->setText(typed);
        QTest::keyClick(field, escape ? Qt::Key_Escape : Qt::Key_Return);
        QTRY_VERIFY(!openTopLevel<GroupEditorView>());
        QCOMPARE(fixture.store().library().groups.constFirst().name, stored);
        QVERIFY(rowTitled(sidebar, stored));
    }

    void deleteOnlyAfterConfirmation_data() {
        QTest::addColumn<QString>("answer"); // the button text, or "Escape"
        QTest::addColumn<bool>("deletes");
        QTest::newRow("delete") << u"删除分组"_s << true;
        QTest::newRow("cancel") << u"取消"_s << false;
        QTest::newRow("escape") << u"Escape"_s << false;
    }
    // Goes from the context menu to the confirmation and gives one of three answers. Deleting the
    // shown group has to lead the view back to the whole catalog; cancel and Escape leave group,
    // row and view untouched.
    void deleteOnlyAfterConfirmation() {
        QFETCH(QString, answer);
        QFETCH(bool, deletes);
        WindowFixture fixture;
        fixture.showAndWait();
        const QUuid id = addGroup(fixture, u"服务器排查"_s, {u"ssh"_s});
        fixture.store().setNavigation(GroveNavigation::ofGroup(id));
        SidebarView* sidebar = sidebarOf(fixture);
        NavRow* row = rowTitled(sidebar, u"服务器排查"_s);
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(row, &click);
        QMenu* menu = sidebar->groupMenu();
        QTRY_VERIFY(menu && menu->isVisible());
        // The test goes on right after this call, so the confirmation has to open without
        // blocking; a dialog that ran its own event loop here would hold the test.
        menu->actions().constLast()->trigger();
        menu->close();

        QMessageBox* alert = nullptr;
        QTRY_VERIFY((alert = fixture.window().findChild<QMessageBox*>(u"deleteGroupAlert"_s)));
        QTRY_VERIFY(alert->isVisible());
        // Nothing is gone while the question is open.
        QCOMPARE(fixture.store().library().groups.size(), 1);
        QCOMPARE(alert->text(), u"删除分组？"_s);
        QCOMPARE(alert->informativeText(), u"只删除分组「服务器排查」，其中的命令仍保留在全部命令中。"_s);
        saveScreenshot(alert, u"delete-group-confirmation"_s);
        if (answer == u"Escape"_s) {
            QTest::keyClick(alert, Qt::Key_Escape);
        } else {
            // The button is found by its text, so the row also fails if a label changes: no button
            // is clicked then and the dialog stays open.
            for (QAbstractButton* button : alert->buttons()) {
                if (button->text() == answer)
                    button->click();
            }
        }
        // The dialog has to disappear from the window's children, not merely hide, or the next
        // confirmation would be found next to an old one.
        QTRY_VERIFY(!fixture.window().findChild<QMessageBox*>(u"deleteGroupAlert"_s));
        QCOMPARE(fixture.store().library().groups.isEmpty(), deletes);
        QCOMPARE(fixture.store().navigation(), deletes ? GroveNavigation::all() : GroveNavigation::ofGroup(id));
        QCOMPARE(rowTitled(sidebar, u"服务器排查"_s) != nullptr, !deletes);
        if (deletes) {
            // The commands stay in the catalog, and the rows come back to the call to action.
            QVERIFY(rowTitled(sidebar, u"全部命令"_s)->isActive());
            QCOMPARE(fixture.store().commands().size(), 12);
            QVERIFY(findByName<PlainButton>(u"建立第一个工具箱"_s, sidebar));
        }
    }

    void longGroupNameKeepsTheCountInView() {
        WindowFixture fixture;
        fixture.showAndWait();
        // 200 wide characters need far more room than the sidebar's 218 pixels, which forces the
        // title to give way.
        addGroup(fixture, QString(200, u'长'), {u"git"_s, u"jq"_s});
        SidebarView* sidebar = sidebarOf(fixture);
        NavRow* row = sidebar->rows().constLast();
        auto* scroll = sidebar->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // With both scroll bars off, a row wider than the viewport could not be scrolled into view
        // and its count would stay hidden.
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QTRY_COMPARE(row->height(), 34);
        // The row fits inside the visible list, so its trailing count is on screen.
        const QRect inViewport(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        // Only the horizontal extent is compared: the rectangle is reduced to the viewport's top
        // line, so a row scrolled out of view vertically still passes.
        QVERIFY(scroll->viewport()->rect().contains(QRect(inViewport.left(), 0, inViewport.width(), 1)));
        QCOMPARE(row->countText(), u"2"_s);
        QCOMPARE(sidebar->width(), 218);
    }

private:
    // Returns the first label with exactly this text that would show if root were shown, or null.
    // Hidden labels are passed over, so a label that is kept but hidden counts as gone.
    static QLabel* findLabel(QWidget* root, const QString& text) {
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(root))
                return label;
        }
        return nullptr;
    }
};

// The macro's main() creates a QApplication, which widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(SidebarTest)
#include "tst_sidebar.moc"
