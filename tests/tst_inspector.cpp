/*
 * Drives the inspector column, its note and group sheets and the manual window, and checks both
 * what they show and what they write to the store. Most tests build a fresh WindowFixture, show
 * it, and let inspectorOf select a command; they then find controls by name or text, click them
 * and read back widgets, the store's library or the clipboard. Text and state are compared right
 * after a change, while widths and heights wait for laidOut, because layouts settle in the event
 * loop. Two tests go without the fixture: one gives a ManualViewer its own store with a scripted
 * reader, the other sizes a bare TextBlock.
 */
#include "WindowFixture.h"

#include "DescriptionPackage.h"
#include "Reference.h"
#include "groups/GroupEditorView.h"
#include "inspector/InspectorSection.h"
#include "inspector/InspectorView.h"
#include "inspector/NoteEditorView.h"
#include "inspector/TextBlock.h"
#include "manual/ManualViewer.h"
#include "platform/FileManager.h"
#include "theme/Theme.h"
#include "widgets/ElidedCheckBox.h"
#include "widgets/GrovePicker.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Goes through the store's selection instead of handing the view a record, so the path from
// selection to inspector is exercised too. No event loop turn happens in between: the inspector
// must show the command by the time setSelection returns. The result is null otherwise, so callers
// check it before use. The window keeps ownership, and a later call for another command can reuse
// widgets found earlier.
InspectorView* inspectorOf(WindowFixture& fixture, const QString& name) {
    fixture.store().setSelection(name);
    auto* inspector = fixture.window().findChild<InspectorView*>();
    if (!inspector || inspector->command().name != name)
        return nullptr;
    return inspector;
}

// A missing label gives a text of its own instead of an empty string, so a failed comparison tells
// a label that is absent from one that is blank.
QString labelText(const QString& name, QWidget* root) {
    auto* label = findByName<QLabel>(name, root);
    return label ? label->text() : u"<missing>"_s;
}

// Asks isVisibleTo(root), which leaves out hidden rows without depending on the state of the
// windows above root. The texts come in the order of the child tree, not by position on screen, so
// comparing them with an ordered list also expects the blocks to sit in the tree in that order.
QStringList visibleTexts(QWidget* root, const QString& name) {
    QStringList texts;
    for (auto* block : root->findChildren<TextBlock*>()) {
        if (block->accessibleName() == name && block->isVisibleTo(root))
            texts.append(block->text());
    }
    return texts;
}

// The pointers stay owned by the view. A caller that clicks several of them in a row relies on the
// clicks leaving these buttons in place.
QList<QAbstractButton*> visibleButtons(QWidget* root, const QString& name) {
    QList<QAbstractButton*> buttons;
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name && button->isVisibleTo(root))
            buttons.append(button);
    }
    return buttons;
}

// Matches on the text itself and keeps duplicates in tree order, so two rows with the same label
// give two entries and the result can be compared with a list that repeats it.
QStringList visibleLabels(QWidget* root, const QStringList& candidates) {
    QStringList texts;
    for (auto* label : root->findChildren<QLabel*>()) {
        if (candidates.contains(label->text()) && label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

// Every visible text block has the height its lines need, every button and label its width: the
// layout has caught up with the last change.
bool laidOut(QWidget* root) {
    // A block lower than heightForWidth of its present width would clip its last lines. This is
    // the usual state just after a text change, before the layout has run; the function only looks
    // and runs no events, hence its use inside QTRY_VERIFY.
    for (auto* block : root->findChildren<TextBlock*>()) {
        if (block->isVisibleTo(root) && block->height() < block->heightForWidth(block->width()))
            return false;
    }
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        // Buttons are held to their minimum hint, not the preferred one: a check box that elides a
        // long title may well be narrower than its full text.
        if (button->isVisibleTo(root) && button->width() < button->minimumSizeHint().width())
            return false;
    }
    for (auto* label : root->findChildren<QLabel*>()) {
        // Labels that wrap are left out, since they trade width for height and may be narrower
        // than their size hint without losing text.
        if (label->isVisibleTo(root) && !label->wordWrap() && label->width() < label->sizeHint().width())
            return false;
    }
    return true;
}

// Chooses as a user would, by the title shown in the opened list. QVERIFY and QFAIL leave just
// this helper, not the test that called it: the failure is recorded, but the caller's next lines
// still run.
void pick(GrovePicker* picker, const QString& title) {
    picker->open();
    QVERIFY(picker->isOpen());
    for (QAbstractButton* row : picker->list()->rows()) {
        if (row->text() == title) {
            // Returning straight after the click means the list of rows is not touched again,
            // whatever the choice does to it.
            row->click();
            return;
        }
    }
    QFAIL("no such choice");
}

// The button's text is part of the check: it reads 编辑 when there is a description to change and
// 添加说明 when there is none, so a wrong label ends in null here. The click has to open the sheet at
// once, as nothing waits for it.
NoteEditorView* openNoteEditor(InspectorView* inspector, const QString& button) {
    auto* edit = findByName<QAbstractButton>(button, inspector);
    if (!edit)
        return nullptr;
    edit->click();
    return openTopLevel<NoteEditorView>();
}

} // namespace

// The command inspector, its note editor and the manual viewer, over the fixture catalog.
class InspectorTest : public QObject {
    Q_OBJECT

private slots:
    void summaryShowsTheNoteOrTheScannedDescription_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("builtin");
        // The first two rows use the same command. With a note, its source and its button change,
        // although the scan still has no description for it; without one it asks for an
        // explanation.
        QTest::newRow("own note wins") << u"zz-undescribed"_s << u"排查服务器的端口占用"_s << u"我的中文说明"_s
                                       << u"编辑"_s << false;
        QTest::newRow("undescribed") << u"zz-undescribed"_s << QString() << u"待补充说明"_s << u"添加说明"_s << false;
        QTest::newRow("library entry") << u"ls"_s << QString() << u"内置中文释义"_s << u"编辑"_s << false;
        QTest::newRow("builtin without file") << u"cd"_s << QString() << u"内置中文释义"_s << u"编辑"_s << true;
    }
    void summaryShowsTheNoteOrTheScannedDescription() {
        QFETCH(QString, command);
        QFETCH(QString, note);
        QFETCH(QString, source);
        QFETCH(QString, button);
        QFETCH(bool, builtin);
        WindowFixture fixture;
        fixture.showAndWait();
        if (!note.isEmpty())
            fixture.store().setNote(note, command);
        InspectorView* inspector = inspectorOf(fixture, command);
        QVERIFY(inspector);
        // inspectorOf has just selected this command, so there is a record to dereference.
        const CommandRecord record = *fixture.store().selected();

        QCOMPARE(visibleTexts(inspector, u"命令名称"_s), QStringList{command});
        // Without a note the expected text is taken from the record, so the wording of the bundled
        // descriptions can change without touching this test; the source label below tells where
        // the text came from.
        QCOMPARE(visibleTexts(inspector, u"用途说明"_s), QStringList{note.isEmpty() ? record.summary : note});
        QCOMPARE(labelText(u"说明来源"_s, inspector), source);
        QVERIFY(findByName<QAbstractButton>(button, inspector));
        QCOMPARE(labelText(u"命令来源"_s, inspector), record.source());
        // Comparing presence with the flag checks both directions: the mark must appear for a
        // builtin and must be absent for the rest.
        QCOMPARE(findByName<QLabel>(u"· Shell 内建"_s, inspector) != nullptr, builtin);
    }

    void pathSectionListsEveryPath_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("builtin");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("notes");
        const QString also = u"同时存在 Shell 内建实现；Shell 的解析优先级以实际会话为准。"_s;
        const QString only = u"Shell 内建命令，无独立可执行文件。"_s;
        // The title carries a count from two paths on, and so do the labels telling the preferred
        // path from the others. Notes depend on the builtin flag: with no path the command is
        // described as builtin only, with a path as builtin as well.
        QTest::newRow("builtin without file")
            << QStringList{} << true << u"命令位置"_s << QStringList{} << QStringList{only};
        QTest::newRow("builtin with file")
            << QStringList{u"/usr/bin/echo"_s} << true << u"命令位置"_s << QStringList{} << QStringList{also};
        QTest::newRow("one path") << QStringList{u"/usr/bin/curl"_s} << false << u"命令位置"_s << QStringList{}
                                  << QStringList{};
        QTest::newRow("three paths") << QStringList{u"/usr/local/bin/tool"_s, u"/usr/bin/tool"_s, u"/bin/tool"_s}
                                     << false << u"命令位置 · 3 个"_s
                                     << QStringList{u"扫描环境首选"_s, u"同名路径"_s, u"同名路径"_s} << QStringList{};
    }
    void pathSectionListsEveryPath() {
        QFETCH(QStringList, paths);
        QFETCH(bool, builtin);
        QFETCH(QString, title);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, notes);
        WindowFixture fixture;
        fixture.showAndWait();
        // The selected command merely brings up an inspector. The record under test is put in its
        // place below with setCommand, so paths and flag can be combined freely without a matching
        // entry in the catalog.
        InspectorView* inspector = inspectorOf(fixture, u"curl"_s);
        QVERIFY(inspector);
        QStringList revealed;
        FileManager::Desktop desktop;
        // Stands in for the desktop's file manager and notes the method followed by its URIs in
        // one flat list. The callback parameter is ignored, so nothing is done about a request
        // that fails.
        desktop.callFileManager = [&](const QString& method, const QStringList& uris, std::function<void()>) {
            revealed.append(method);
            revealed.append(uris);
        };
        // The hook is global and writes to a local list by reference. The guard is declared after
        // that list and so runs before the list is destroyed, also when a failed check returns
        // early; otherwise a later test could call into a dead stack frame.
        const FileManager::Desktop previous = FileManager::setDesktop(desktop);
        const auto restore = qScopeGuard([previous] { FileManager::setDesktop(previous); });
        inspector->setCommand(CommandRecord::make(u"tool"_s, paths, std::nullopt, std::nullopt, builtin));

        QVERIFY(findByName<QLabel>(title, inspector));
        QCOMPARE(visibleLabels(inspector, {u"扫描环境首选"_s, u"同名路径"_s}), labels);
        QCOMPARE(visibleTexts(inspector, u"命令路径"_s), paths);
        const QString also = u"同时存在 Shell 内建实现；Shell 的解析优先级以实际会话为准。"_s;
        const QString only = u"Shell 内建命令，无独立可执行文件。"_s;
        QCOMPARE(visibleLabels(inspector, {also, only}), notes);

#ifdef Q_OS_MACOS
        auto* reveal = findByName<QAbstractButton>(u"在 Finder 中显示"_s, inspector);
#else
        auto* reveal = findByName<QAbstractButton>(u"在文件管理器中显示"_s, inspector);
#endif
        // A command without a file has nothing to reveal or copy, so that row ends here; the lines
        // below may then take the first and last path.
        QCOMPARE(reveal != nullptr, !paths.isEmpty());
        if (paths.isEmpty())
            return;
        reveal->click();
        QCOMPARE(revealed, (QStringList{u"ShowItems"_s, QUrl::fromLocalFile(paths.constFirst()).toString()}));
        // Each row copies its own path.
        QList<QAbstractButton*> copies;
        for (auto* button : inspector->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == u"复制路径"_s && button->isVisibleTo(inspector))
                copies.append(button);
        }
        QCOMPARE(copies.size(), paths.size());
        // The last button is the telling one: if the rows all copied the first path, the first
        // button would still pass, while here /bin/tool is expected for the row with three paths.
        copies.constLast()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), paths.constLast());
        if (paths.size() == 3) {
            QTRY_VERIFY(laidOut(inspector));
            saveScreenshot(inspector, u"inspector-three-paths"_s);
        }
    }

    void categoryChoiceIsKeptEvenWhenItIsTheAutomaticOne() {
        WindowFixture fixture;
        fixture.showAndWait();
        InspectorView* inspector = inspectorOf(fixture, u"ls"_s);
        QVERIFY(inspector);
        // Taken before any choice is made, so it is the category the command gets by itself.
        const CommandCategory automatic = inspector->command().category;
        auto* picker = findByName<GrovePicker>(u"用途分类"_s, inspector);
        QVERIFY(picker);
        // The picker's selection is the raw value, whereas pick looks for the title shown to the
        // user; the two must not be mixed up.
        QCOMPARE(picker->selection().toString(), rawValue(automatic));
        QVERIFY(!findByName<QAbstractButton>(u"恢复自动分类"_s, inspector));

        // Picking the category that is already in force changes nothing on screen except the reset
        // button, but it must be stored as the user's own choice. An early exit for an unchanged
        // selection would lose it.
        pick(picker, title(automatic));
        QCOMPARE(fixture.store().library().categories.value(u"ls"_s), automatic);
        QVERIFY(findByName<QAbstractButton>(u"恢复自动分类"_s, inspector));

        pick(picker, title(CommandCategory::media));
        QCOMPARE(fixture.store().library().categories.value(u"ls"_s), CommandCategory::media);
        QCOMPARE(picker->selection().toString(), rawValue(CommandCategory::media));

        findByName<QAbstractButton>(u"恢复自动分类"_s, inspector)->click();
        // Resetting removes the entry instead of storing the automatic value; the absence of an
        // entry is what marks a command as automatically sorted.
        QVERIFY(!fixture.store().library().categories.contains(u"ls"_s));
        QCOMPARE(picker->selection().toString(), rawValue(automatic));
        QVERIFY(!findByName<QAbstractButton>(u"恢复自动分类"_s, inspector));
    }

    void groupBoxesFollowAndToggleMembership() {
        WindowFixture fixture;
        fixture.showAndWait();
        InspectorView* inspector = inspectorOf(fixture, u"curl"_s);
        QVERIFY(inspector);
        const QString hint = u"按项目或使用场景，把命令放进自己的工具箱。"_s;
        QVERIFY(findByName<QLabel>(hint, inspector));
        QVERIFY(findByName<QAbstractButton>(u"新建分组"_s, inspector));
        // With no groups the section consists of the hint and the button for a new group, so not a
        // single box may be left in the inspector.
        QCOMPARE(inspector->findChildren<QCheckBox*>().size(), 0);

        QUuid network;
        // Both groups and the membership arrive in one library update. The command is not in the
        // new group yet, so the toggle adds it. The inspector has to follow without a new
        // selection.
        fixture.store().updateLibrary([&](LibraryState& library) {
            network = library.createGroup(u"接口调试"_s);
            library.createGroup(u"每天都会用"_s);
            library.toggleMembership(u"curl"_s, network);
        });
        QVERIFY(!findByName<QLabel>(hint, inspector));
        auto* first = findByName<QCheckBox>(u"接口调试"_s, inspector);
        auto* second = findByName<QCheckBox>(u"每天都会用"_s, inspector);
        QVERIFY(first && second);
        QVERIFY(first->isChecked());
        QVERIFY(!second->isChecked());
        // Boxes are stacked in the order in which the groups were created.
        QVERIFY(first->y() < second->y());

        first->click();
        // Store and box are both checked: a click that changed only the look of the box, or only
        // the library, would fail one of the two lines. The groups are addressed by position, the
        // first and last being the two created above.
        QVERIFY(!fixture.store().library().groups.constFirst().members.contains(u"curl"_s));
        QVERIFY(!first->isChecked());
        second->click();
        QVERIFY(fixture.store().library().groups.constLast().members.contains(u"curl"_s));

        // Another command shows its own memberships in the same boxes.
        QVERIFY(inspectorOf(fixture, u"git"_s));
        // The second box was just ticked for curl, and git belongs to no group, so a box that kept
        // its old state would be caught. The same pointer is used after the switch, which expects
        // the box to be reused and not rebuilt.
        QVERIFY(!second->isChecked());
    }

    void longGroupNamesKeepEveryControlInView_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << u"接口调试"_s << false;
        QTest::newRow("22 Chinese characters") << u"线上服务器排查与日志分析工作流程专用工具合集"_s << true;
        // Five characters repeated eight times give the 40 of the tag. Chinese text and the single
        // Latin word in the next row offer different places to break a line, and the control has
        // to stay in the column either way.
        QTest::newRow("40 Chinese characters") << u"每天都会用"_s.repeated(8) << true;
        QTest::newRow("one long Latin word") << u"deployment-and-monitoring-scripts-for-production"_s << true;
    }
    void longGroupNamesKeepEveryControlInView() {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        WindowFixture fixture;
        fixture.showAndWait();
        // The group is made and joined before the command is selected, so the inspector first
        // shows ffmpeg with the long name already in place.
        fixture.store().updateLibrary(
            [&](LibraryState& library) { library.toggleMembership(u"ffmpeg"_s, library.createGroup(name)); });
        InspectorView* inspector = inspectorOf(fixture, u"ffmpeg"_s);
        QVERIFY(inspector);
        QTRY_VERIFY(laidOut(inspector));

        // Every control lies within the visible width of the column, none narrower than it needs.
        auto* viewport = inspector->findChild<QScrollArea*>()->viewport();
        // The right edge of the viewport, expressed in the inspector's coordinates, leaves out
        // whatever the scroll area puts beside it, such as a scroll bar. The controls are mapped
        // to the same coordinates below, however deeply they are nested, so the numbers can be
        // compared.
        const int visibleRight = viewport->mapTo(inspector, QPoint(viewport->width(), 0)).x();
        // The list has the group's own box in it, under the name of this row. It also asks for the
        // manual and example buttons, so the command chosen here must have both a page and
        // examples.
        for (const QString& control : {u"复制命令"_s, u"阅读本地手册"_s, name, u"新建分组"_s, u"复制路径"_s,
                                       u"复制示例"_s, u"阅读完整本地手册"_s}) {
            auto* button = findByName<QAbstractButton>(control, inspector);
            QVERIFY2(button, qPrintable(control));
            QVERIFY2(button->mapTo(inspector, QPoint(button->width(), 0)).x() <= visibleRight, qPrintable(control));
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(control));
        }

        auto* box = findByName<ElidedCheckBox>(name, inspector);
        QVERIFY(box->isChecked());
        // The box keeps the full name as its text and shortens only what it paints, so lookups by
        // name still work. The tooltip is there for a cut title and empty otherwise.
        QCOMPARE(box->text(), name);
        QCOMPARE(box->shownTitle() != name, cut);
        QCOMPARE(box->toolTip(), cut ? name : QString());
        if (cut)
            QVERIFY(box->shownTitle().endsWith(u'…'));
        if (qstrcmp(QTest::currentDataTag(), "40 Chinese characters") == 0)
            saveScreenshot(inspector, u"inspector-long-group-name"_s);
    }

    void newGroupSheetCreatesAnEmptyGroup() {
        WindowFixture fixture;
        fixture.showAndWait();
        InspectorView* inspector = inspectorOf(fixture, u"curl"_s);
        QVERIFY(inspector);
        findByName<QAbstractButton>(u"新建分组"_s, inspector)->click();
        auto* editor = openTopLevel<GroupEditorView>();
        QVERIFY(editor);
        // A sheet without a group id creates a group instead of editing one.
        QVERIFY(!editor->item().groupId);
        QCOMPARE(editor->windowModality(), Qt::WindowModal);
        auto* field = editor->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setText(u"服务器排查"_s);
        // Return in the name field confirms the sheet. Closing is then waited for, while the
        // library is read afterwards, when the group must exist.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!editor->isVisible());
        QCOMPARE(fixture.store().library().groups.size(), 1);
        QCOMPARE(fixture.store().library().groups.constFirst().name, u"服务器排查"_s);
        // The sheet was opened from curl's inspector, yet creating a group does not put curl into
        // it.
        QVERIFY(fixture.store().library().groups.constFirst().members.isEmpty());
    }

    void starAndCopyButton() {
        WindowFixture fixture;
        fixture.showAndWait();
        InspectorView* inspector = inspectorOf(fixture, u"curl"_s);
        QVERIFY(inspector);
        auto* star = findByName<QAbstractButton>(u"收藏 / 取消收藏"_s, inspector);
        QVERIFY(star);
        // The icon button is found by its accessible name, and the tooltip has to give the same
        // words to those who see just the star.
        QCOMPARE(star->toolTip(), u"收藏 / 取消收藏"_s);
        star->click();
        QVERIFY(fixture.store().library().favorites.contains(u"curl"_s));

        auto* copy = findByName<QAbstractButton>(u"复制命令"_s, inspector);
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"curl"_s);
        QCOMPARE(copy->text(), u"已复制"_s);
        // Another command starts without the confirmation, the same one keeps it.
        inspector->setCommand(*fixture.store().selected());
        // Setting the same command again is what a refresh of the record amounts to; it must not
        // wipe a confirmation the user has just triggered.
        QCOMPARE(copy->text(), u"已复制"_s);
        QVERIFY(inspectorOf(fixture, u"git"_s));
        QCOMPARE(copy->text(), u"复制命令"_s);
        QVERIFY(!inspector->copied());

        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"git"_s);
        // The confirmation must also go away by itself, without a new selection. The macro polls
        // while running the event loop, five seconds by default, so the label has to revert within
        // that time.
        QTRY_COMPARE(copy->text(), u"复制命令"_s);
    }

    // "用法一瞥" shows the library's examples of the command, each with its Chinese line and a copy
    // button of its own; a command without examples has no such section.
    void examplesOfTheLibrary_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("tar") << u"tar"_s;
        QTest::newRow("curl") << u"curl"_s;
        QTest::newRow("no examples") << u"grove-own-tool"_s;
    }
    void examplesOfTheLibrary() {
        QFETCH(QString, command);
        // An unknown command yields a default entry with an empty list, so no special case is
        // needed. The section shows at most five examples; mid returns a shorter list whole.
        const QList<Reference::Example> bundled = Reference::bundled().value(command).examples.mid(0, 5);
        WindowFixture fixture;
        fixture.showAndWait();
        InspectorView* inspector = inspectorOf(fixture, command);
        QVERIFY(inspector);
        QCOMPARE(findByName<QLabel>(u"用法一瞥"_s, inspector) != nullptr, !bundled.isEmpty());
        QStringList lines, summaries;
        for (const Reference::Example& example : bundled) {
            lines.append(example.line);
            summaries.append(example.summary);
        }
        QCOMPARE(visibleTexts(inspector, u"示例命令"_s), lines);
        QCOMPARE(visibleTexts(inspector, u"示例说明"_s), summaries);
        if (bundled.isEmpty())
            return;
        QVERIFY(findByName<QLabel>(u"示例仅供参考，不会自动执行。"_s, inspector));
        const QList<QAbstractButton*> copies = visibleButtons(inspector, u"复制示例"_s);
        QCOMPARE(copies.size(), lines.size());
        // Going backwards makes the first click the most telling: a button wired to the first
        // example would fail at once if there are several. The sizes were compared above, so
        // lines[i] is in range, and the signed index lets the loop end at -1.
        for (qsizetype i = copies.size() - 1; i >= 0; --i) {
            copies[i]->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), lines[i]);
        }
    }

    // The user's own examples come first, the library's fill up to five; a line too long for the
    // column wraps inside it, at blanks or after a slash rather than inside an option, and never widens
    // the inspector.
    void ownExamplesFirstAndWithinTheColumn() {
        WindowFixture fixture;
        fixture.showAndWait();
        // The line mixes blanks, a slash and options with inner hyphens, which are the places
        // where ordinary wrapping could break it.
        const QString longLine = u"grove-own-tool --input data/in.txt --output-format=markdown --include-hidden-files "
                                 u"--exclude='*.log' --verbose report.txt"_s;
        fixture.store().updateLibrary([&](LibraryState& library) {
            // The first command has an example of the user's and none from the library, so exactly
            // one line is expected for it; tar has both and shows how the two are joined.
            library.examples.insert(u"grove-own-tool"_s, {{longLine, u"生成报告"_s}});
            library.examples.insert(u"tar"_s, {{u"tar -czf notes.tar.gz notes/"_s, u"把笔记目录打包压缩"_s}});
        });
        InspectorView* inspector = inspectorOf(fixture, u"grove-own-tool"_s);
        QVERIFY(inspector);
        QCOMPARE(visibleTexts(inspector, u"示例命令"_s), QStringList{longLine});
        QTRY_VERIFY(laidOut(inspector));
        // The width is read after the layout has settled. A long line that pushed the column wider
        // would show here as more than 338.
        QCOMPARE(inspector->width(), 338);
        TextBlock* line = nullptr;
        for (auto* block : inspector->findChildren<TextBlock*>()) {
            if (block->accessibleName() == u"示例命令"_s && block->isVisibleTo(inspector))
                line = block;
        }
        QVERIFY(line);
        QVERIFY(line->shownLineCount() > 1);
        QCOMPARE(line->shownText(), longLine); // wrapped, not cut
        QVERIFY(line->mapTo(inspector, QPoint(line->width(), 0)).x() <= 338 - InspectorMetrics::sideMargin);
        // The document's text holds extra U+2060 characters that shownText leaves out. Line starts
        // in the layout count them, so the character before a break must be looked up in this text
        // and not in longLine.
        const QString laidOutText = line->document()->toPlainText();
        const QTextLayout* layout = line->document()->begin().layout();
        // Starts at the second line, as the first has no break before it; start - 1 is therefore a
        // valid index. A break after data/ finds a slash and passes, one inside --output-format
        // finds a hyphen or a letter and fails.
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            const QChar before = laidOutText[start - 1];
            QVERIFY2(before == u' ' || before == u'/', qPrintable(laidOutText.left(start).remove(QChar(0x2060))));
        }
        visibleButtons(inspector, u"复制示例"_s).constFirst()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), longLine);
        line->selectAll();
        line->copy(); // the marks that keep options whole stay out of what is copied
        QCOMPARE(QGuiApplication::clipboard()->text(), longLine);

        QVERIFY(inspectorOf(fixture, u"tar"_s));
        const QStringList lines = visibleTexts(inspector, u"示例命令"_s);
        QCOMPARE(lines.value(0), u"tar -czf notes.tar.gz notes/"_s);
        // One own example plus the library's, capped at five: with two in the library 1 + 2 gives
        // three lines, with eight 1 + 8 is cut to five. The type is spelled out because the
        // literal 5 and the list size differ in type.
        QCOMPARE(lines.size(), std::min<qsizetype>(5, 1 + Reference::bundled().value(u"tar"_s).examples.size()));
        saveScreenshot(inspector, u"inspector-examples"_s);
    }

    void manualAccessOnlyWithAPage_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("manual");
        QTest::newRow("with page") << u"ffmpeg"_s << true;
        QTest::newRow("without page") << u"curl"_s << false;
    }
    void manualAccessOnlyWithAPage() {
        QFETCH(QString, command);
        QFETCH(bool, manual);
        WindowFixture fixture;
        fixture.showAndWait();
        InspectorView* inspector = inspectorOf(fixture, command);
        QVERIFY(inspector);
        // The two buttons at different places in the column come and go together, and the sentence
        // about a missing page takes their place, so a command never shows both or neither.
        QCOMPARE(findByName<QAbstractButton>(u"阅读本地手册"_s, inspector) != nullptr, manual);
        QCOMPARE(findByName<QAbstractButton>(u"阅读完整本地手册"_s, inspector) != nullptr, manual);
        QCOMPARE(findByName<TextBlock>(u"本机未找到此命令的手册；可补充自己的用途说明。"_s, inspector) != nullptr,
                 !manual);
    }

    void noteEditorSavesWithinTheLimit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<std::optional<QString>>("stored");
        // The letter e and a combining accent are two UTF-16 units but one character for the
        // reader. Repeated up to the limit, the string has twice that many units and must still be
        // accepted, so a limit on QString::size() would fail this row.
        const QString accented = u"e\u0301"_s; // one character of two code units
        QTest::newRow("trimmed") << u"  排查端口占用 \n"_s << true << std::optional(u"排查端口占用"_s);
        // Saving blank text is allowed and deletes the entry. The empty optional stands for no
        // note at all, which differs from a note with an empty text.
        QTest::newRow("blank removes the note") << u" \n  "_s << true << std::optional<QString>();
        QTest::newRow("at the limit") << accented.repeated(DescriptionPackage::maxSummaryLength) << true
                                      << std::optional(accented.repeated(DescriptionPackage::maxSummaryLength));
        QTest::newRow("over the limit") << u"字"_s.repeated(DescriptionPackage::maxSummaryLength + 1) << false
                                        << std::optional(u"旧说明"_s);
    }
    void noteEditorSavesWithinTheLimit() {
        QFETCH(QString, typed);
        QFETCH(bool, saves);
        QFETCH(std::optional<QString>, stored);
        WindowFixture fixture;
        fixture.showAndWait();
        // An old note is in place before the sheet opens, so a refused save can be seen by its
        // survival, and the button to look for is 编辑 in every row.
        fixture.store().setNote(u"旧说明"_s, u"curl"_s);
        InspectorView* inspector = inspectorOf(fixture, u"curl"_s);
        QVERIFY(inspector);
        NoteEditorView* editor = openNoteEditor(inspector, u"编辑"_s);
        QVERIFY(editor);
        QCOMPARE(editor->command(), u"curl"_s);
        QCOMPARE(editor->note(), u"旧说明"_s);
        auto* field = editor->findChild<QTextEdit*>();
        QCOMPARE(field->placeholderText(), u"例如：排查服务器的端口占用"_s);
        field->setPlainText(typed);
        auto* save = findByName<QPushButton>(u"保存说明"_s, editor);
        QCOMPARE(save->isEnabled(), saves);
        if (!saves)
            QVERIFY(findByName<QLabel>(u"字数"_s, editor)->text().contains(u"超出 1 字"_s));
        // Return is pressed even when the button is disabled: the keyboard must obey the same
        // limit, leaving the sheet open and the old note stored. With valid text the sheet closes
        // during the key press, as no wait follows.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(editor->isVisible(), !saves);
        const LibraryState& library = fixture.store().library();
        // The presence of the entry is compared first, since value() would return an empty string
        // for a missing note and hide the difference.
        QCOMPARE(library.notes.contains(u"curl"_s), stored.has_value());
        if (stored)
            QCOMPARE(library.notes.value(u"curl"_s), *stored);
        if (!saves)
            saveScreenshot(editor, u"note-editor-over-limit"_s);
    }

    void noteEditorKeepsTheTypedText() {
        WindowFixture fixture;
        fixture.showAndWait();
        InspectorView* inspector = inspectorOf(fixture, u"zz-undescribed"_s);
        QVERIFY(inspector);
        NoteEditorView* editor = openNoteEditor(inspector, u"添加说明"_s);
        QVERIFY(editor);
        QCOMPARE(editor->width(), 440);
        auto* field = editor->findChild<QTextEdit*>();
        field->setFocus();
        field->insertPlainText(u"第一行"_s);
        // Shift with Return starts a new line, while Return alone saves; the sheet still being
        // visible afterwards tells the two apart.
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        field->insertPlainText(u"第二行"_s);
        QVERIFY(editor->isVisible());

        // A finished rescan and a library change leave the field alone.
        const int height = field->height();
        fixture.store().rescan();
        // The typed text is compared only once the scan has ended, so that its results have had
        // their chance to refresh the sheet. Toggling a favourite adds a plain library change on
        // top.
        QTRY_VERIFY(!fixture.store().scanning());
        fixture.store().toggleFavorite(u"zz-undescribed"_s);
        QCOMPARE(editor->note(), u"第一行\n第二行"_s);
        QVERIFY(field->height() >= height);
        saveScreenshot(editor, u"note-editor"_s);

        // Escape drops the draft: nothing reaches the library, which is why the button below still
        // offers to add a description.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QVERIFY(!fixture.store().library().notes.contains(u"zz-undescribed"_s));

        // Saving from a fresh opening stores both lines and shows them as the purpose.
        editor = openNoteEditor(inspector, u"添加说明"_s);
        QVERIFY(editor);
        // The abandoned draft must not come back; the sheet starts from the stored note, and there
        // is none.
        QCOMPARE(editor->note(), QString());
        editor->findChild<QTextEdit*>()->setPlainText(u"第一行\n第二行"_s);
        findByName<QPushButton>(u"保存说明"_s, editor)->click();
        QCOMPARE(visibleTexts(inspector, u"用途说明"_s), QStringList{u"第一行\n第二行"_s});
        QCOMPARE(labelText(u"说明来源"_s, inspector), u"我的中文说明"_s);
        QTRY_VERIFY(laidOut(inspector));
        saveScreenshot(inspector, u"inspector-after-note"_s);
    }

    void manualViewerShowsTheRenderedPage() {
        WindowFixture fixture;
        fixture.showAndWait();
        InspectorView* inspector = inspectorOf(fixture, u"ffmpeg"_s);
        QVERIFY(inspector);
        const QString path = u"/usr/share/man/man1/ffmpeg.1.gz"_s;
        for (const QString& opener : {u"阅读本地手册"_s, u"阅读完整本地手册"_s}) {
            // Every opening reads again, even after the store showed another text.
            fixture.store().readManual(fixture.store().commands().constFirst());
            // Makes sure the other page really replaced the text. Without this, the comparison
            // after opening could be satisfied by what the store still held from the previous
            // round.
            QVERIFY(fixture.store().manualText() != u"MANUAL OF "_s + path);
            findByName<QAbstractButton>(opener, inspector)->click();
            auto* viewer = openTopLevel<ManualViewer>();
            QVERIFY(viewer);
            QCOMPARE(viewer->size(), QSize(800, 620));
            QVERIFY(findByName<QLabel>(u"ffmpeg · 本地手册"_s, viewer));
            QCOMPARE(labelText(u"手册路径"_s, viewer), path);
            QVERIFY(findByName<QLabel>(u"长手册显示前 60,000 字符，完整内容可在终端中通过 man 查看。"_s, viewer));
            QTRY_COMPARE(viewer->text(), u"MANUAL OF "_s + path);
            saveScreenshot(viewer, u"manual-viewer"_s);
            QTest::keyClick(viewer, Qt::Key_Escape);
            // Waits until the viewer is gone, so that the next round's lookup cannot return the
            // old window.
            QTRY_VERIFY(!openTopLevel<ManualViewer>());
        }
    }

    void manualViewerShowsTheStoreTextAsItIs_data() {
        QTest::addColumn<QString>("page");
        // Tags, an entity character, quotes, a tab and trailing blanks would be altered if the
        // page were taken for rich text or tidied up.
        QTest::newRow("markup stays text") << u"NAME\n    a <b>bold</b> & \"quoted\" line\n\n\tTabbed  "_s;
        // Ten characters, newline included, times 6000 make 60,000, the limit named in the
        // viewer's own hint; at that length nothing may be cut.
        QTest::newRow("at the display limit") << u"abcdefghi\n"_s.repeated(6000);
        QTest::newRow("unreadable page") << u"无法读取此手册。你可以在终端中使用 man 命令查看。"_s;
    }
    void manualViewerShowsTheStoreTextAsItIs() {
        QFETCH(QString, page);
        QTemporaryDir data;
        ScriptedPanels panels;
        GroveStore::Environment environment;
        // No directories, no scan results and no cached catalog: the store has nothing of its own
        // to show, and the page returned by renderManual is its one source of text.
        environment.defaultDirectories = [] { return QStringList{}; };
        environment.scan = [](const QStringList&, bool, const ScanLimits&, const CommandScanner::Progress&,
                              std::stop_token) { return ScanResult(); };
        environment.loadCatalog = [](const QString&) -> std::optional<ScanResult> { return std::nullopt; }; // no cache
        // Shared ownership keeps the flag alive for as long as the rendering function exists, even
        // beyond this scope, and the atomic lets the reading thread see the change made by the
        // test.
        auto release = std::make_shared<std::atomic<bool>>(false);
        environment.renderManual = [page, release](const QString&, std::stop_token stop) {
            // Holds the page back until the test releases it, so the waiting text can be checked
            // without a race. The stop request is a second way out: if a check fails first, the
            // reader can still end. Called on the GUI thread, the loop would block before the
            // release is reached.
            while (!release->load() && !stop.stop_requested())
                QThread::msleep(2);
            return page;
        };
        GroveStore store(&panels, data.path(), environment);
        const CommandRecord command =
            CommandRecord::make(u"tool"_s, {u"/usr/bin/tool"_s}, std::nullopt, u"/usr/share/man/man1/tool.1"_s, false);
        // The viewer refers to the store and is declared after it, so it is destroyed first.
        ManualViewer viewer(store, command, nullptr);
        viewer.show();
        QCOMPARE(viewer.text(), u"正在读取本地手册…"_s);
        release->store(true);
        QTRY_COMPARE(viewer.text(), page);
        QCOMPARE(store.manualText(), page);
    }

    void longNamesShrinkBeforeTheyAreCut_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shrinks");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << u"ls"_s << false << false;
        QTest::newRow("two lines at full size") << u"x86_64-linux-gnu-ld"_s << false << false;
        QTest::newRow("shrinks") << u"x86_64-linux-gnu-gcc-nm-12-extra-long"_s << true << false;
        // Twenty characters repeated six times give 120, too many for two lines even at the
        // smallest size, so the name is shrunk and then cut.
        QTest::newRow("cut at half size") << u"a-name-far-too-long-"_s.repeated(6) << true << true;
    }
    void longNamesShrinkBeforeTheyAreCut() {
        QFETCH(QString, name);
        QFETCH(bool, shrinks);
        QFETCH(bool, cut);
        QWidget host;
        // The host owns the block and has no layout, so the fixed width set below is what decides
        // where the name wraps.
        auto* block = new TextBlock(Theme::font(35, QFont::Medium, Theme::Design::monospaced), Theme::ink(), &host);
        // At most two lines, with 18 pixels as the smallest size. Shrinking from 35 comes first,
        // and text is given up only when the lower end is reached, which is why a cut name must
        // measure exactly 18.
        block->setMaximumLines(2, 18);
        block->setText(name);
        block->setFixedWidth(290);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(block->shownLineCount() <= 2);
        QCOMPARE(block->shownPixelSize() < 35, shrinks);
        if (shrinks)
            QVERIFY(block->shownPixelSize() >= 18);
        QCOMPARE(block->shownText() != name, cut);
        if (cut) {
            QCOMPARE(block->shownPixelSize(), 18);
            QVERIFY(block->shownText().endsWith(u'…'));
        }
        // The block is as high as its lines, so nothing is clipped.
        QCOMPARE(block->heightForWidth(290), block->document()->size().toSize().height());
    }

    void inspectorOfANotedCommandWithSeveralPaths() {
        WindowFixture fixture;
        fixture.showAndWait();
        fixture.store().setNote(u"分布式版本控制：提交、分支与协作"_s, u"git"_s);
        fixture.store().toggleFavorite(u"git"_s);
        // Favourite, note, two groups and two paths fill as many sections as possible, so the walk
        // below crosses rows created for this command next to the fixed controls.
        fixture.store().updateLibrary([](LibraryState& library) {
            const QUuid daily = library.createGroup(u"每天都会用"_s);
            library.createGroup(u"接口调试"_s);
            library.toggleMembership(u"git"_s, daily);
        });
        InspectorView* inspector = inspectorOf(fixture, u"git"_s);
        QVERIFY(inspector);
        QCOMPARE(inspector->width(), 338);
        QVERIFY(findByName<QLabel>(u"命令位置 · 2 个"_s, inspector));
        QCOMPARE(visibleTexts(inspector, u"用途说明"_s), QStringList{u"分布式版本控制：提交、分支与协作"_s});
        QTRY_VERIFY(laidOut(inspector));

        // Tab walks the controls in their order on screen, the rows made for this command included.
        auto* star = findByName<QAbstractButton>(u"收藏 / 取消收藏"_s, inspector);
        QList<QPoint> order;
        QWidget* widget = star;
        // The focus chain is a ring through the whole window, so the walk ends when it returns to
        // the star, and widgets outside the inspector, hidden ones and those Tab skips are passed
        // over. Starting at the star also makes it the topmost stop: a control above it would come
        // later and fail the order.
        do {
            if (inspector->isAncestorOf(widget) && widget->isVisibleTo(inspector) &&
                (widget->focusPolicy() & Qt::TabFocus)) {
                // Every stop is a control that shows its focus, not the column scrolling them.
                QVERIFY2(!qobject_cast<QAbstractScrollArea*>(widget), widget->metaObject()->className());
                // Positions are taken relative to the inspector, since those relative to different
                // parents could not be compared.
                order.append(widget->mapTo(inspector, QPoint(0, 0)));
            }
            widget = widget->nextInFocusChain();
        } while (widget != star);
        // Guards the loop below, which would pass without a single comparison if the walk had
        // found no controls.
        QVERIFY(order.size() > 10);
        for (qsizetype i = 1; i < order.size(); ++i) {
            const QPoint before = order.at(i - 1), after = order.at(i);
            // Reading order: further down, or on the same height and further right. From (20, 40)
            // to (120, 40) is accepted, the way back is not, and two stops at the same point fail
            // as well.
            QVERIFY2(before.y() < after.y() || (before.y() == after.y() && before.x() < after.x()),
                     qPrintable(u"control %1 comes before the one above it"_s.arg(i)));
        }

        saveScreenshot(&fixture.window(), u"window-with-inspector"_s);
        saveScreenshot(inspector, u"inspector-noted-git"_s);
    }
};

// This macro creates a QApplication before the tests run, which widgets, fonts and the clipboard
// depend on.
QTEST_MAIN(InspectorTest)
#include "tst_inspector.moc"
