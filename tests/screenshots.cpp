// Renders the window offscreen in its main states over the fixture catalog and saves each as a PNG
// file: toolgrove-screenshots FOLDER. Dialogs and popups are drawn onto the window where they open.
#include "WindowFixture.h"

#include "inspector/InspectorView.h"
#include "sidebar/SidebarView.h"
#include "widgets/GrovePicker.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Target of each picture. main sets it before the first save.
QString folder;

// Runs the event loop for the given time, so timers, repaints and results posted by the store are
// handled before the next step.
void wait(int milliseconds = 300) {
    QTest::qWait(milliseconds);
}

// The window with `overlay` (a popup or a dialog) painted where it stands, or centred near the top
// for a dialog that the offscreen platform placed nowhere in particular.
void save(ContentView& window, const QString& name, QWidget* overlay = nullptr, bool sheet = false) {
    // Gives layout and painting time to settle, so callers need no wait of their own for a plain
    // change of selection.
    wait();
    QPixmap image = window.grab();
    if (overlay) {
        QPainter painter(&image);
        // The difference of the two global positions is the overlay's offset inside the window
        // picture.
        QPoint at = overlay->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
        // A sheet dims the whole picture with black at 40 of 255 and is centred 60 pixels below
        // the top: a dialog 400 wide in a window 1000 wide starts at x = 300.
        if (sheet) {
            painter.fillRect(image.rect(), QColor(0, 0, 0, 40));
            at = QPoint((window.width() - overlay->width()) / 2, 60);
        }
        painter.drawPixmap(at, overlay->grab());
    }
    const QString path = QDir(folder).filePath(name + u".png"_s);
    std::printf("%s %s\n", image.save(path) ? "saved" : "FAILED", qPrintable(path));
}

// Waits first, because a dialog may appear only after the event loop has run. Returns the first
// visible top-level widget of type T, or null, in which case the caller takes no picture.
template <typename T>
T* openDialog() {
    wait();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Rejecting ends each dialog as cancelled, so the group, the deletion and the note shown in the
// pictures are not carried out.
void closeDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    wait(100);
}

// An absent button is reported and answered with false, so the caller skips that one picture and
// the run goes on.
bool click(const QString& accessibleName, QWidget* root) {
    if (auto* button = findByName<QAbstractButton>(accessibleName, root)) {
        button->click();
        return true;
    }
    std::printf("missing: %s\n", qPrintable(accessibleName));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while the application object is constructed, so this has to
    // come before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"screenshots"_s;
    QDir().mkpath(folder);

    // A shell history, for the usage counts once they are turned on.
    QTemporaryDir home;
    const QString history = home.filePath(u".zsh_history"_s);
    QFile historyFile(history);
    if (historyFile.open(QIODevice::WriteOnly))
        historyFile.write(": 1:0;rg -n TODO src\n: 2:0;rg --files | rg test\n: 3:0;git status\n: 4:0;jq . a.json\n");
    historyFile.close();
    // The history path is captured by value. The temporary folder is declared before the fixture
    // and so outlives it, which keeps the file readable for as long as the store exists.
    WindowFixture fixture(std::nullopt, [history](GroveStore::Environment& environment) {
        environment.historySources = [history] {
            return QList<ShellHistory::Source>{{history, ShellHistory::Format::lines, true}};
        };
    });
    fixture.showAndWait();
    ContentView& window = fixture.window();
    GroveStore& store = fixture.store();

    store.setNote(u"排查服务器的端口占用，也能下载文件"_s, u"curl"_s);
    store.toggleFavorite(u"git"_s);
    store.toggleFavorite(u"jq"_s);
    store.createGroup(u"接口调试"_s);
    store.createGroup(u"每天都会用"_s);
    // New groups are appended, so the last one is the group just created. Its id is kept for the
    // membership below and for the delete request further down.
    const QUuid daily = store.library().groups.constLast().id;
    store.updateLibrary([&](LibraryState& library) {
        library.toggleMembership(u"curl"_s, library.groups.constFirst().id);
        library.toggleMembership(u"jq"_s, library.groups.constFirst().id);
        library.toggleMembership(u"git"_s, daily);
        library.notes.insert(u"python3"_s, u"运行 Python 脚本，试验一行代码"_s);
    });
    // Creating a group also navigates to it, so the view is moved back to the full list before the
    // first picture.
    store.setNavigation(GroveNavigation::all());
    store.setSelection(u"curl"_s);
    save(window, u"all-commands"_s);

    store.setSelection(u"python3"_s);
    save(window, u"inspector-note-three-paths"_s);

    // The inspector scrolled down to the examples of tar.
    store.setSelection(u"tar"_s);
    wait();
    if (auto* inspector = window.findChild<InspectorView*>()) {
        auto* scroll = inspector->findChild<QScrollArea*>();
        if (auto* title = findByName<QLabel>(u"用法一瞥"_s, inspector); scroll && title) {
            // Leaves 40 pixels above the title: a title at y = 600 scrolls to 560. The scroll bar
            // clamps values outside its range.
            scroll->verticalScrollBar()->setValue(title->mapTo(scroll->widget(), QPoint(0, 0)).y() - 40);
            save(window, u"inspector-examples"_s);
        }
    }

    store.setQuery(u"git"_s);
    // Filtering finishes some time after the query is set, so the picture waits for the new list.
    wait(400);
    save(window, u"search-hits"_s);
    store.setQuery(u"远程登录 下载文件"_s);
    wait(400);
    save(window, u"search-related"_s);
    store.setQuery(u"没有这样的命令"_s);
    wait(400);
    save(window, u"search-no-hits"_s);
    store.setQuery({});

    store.createGroup(u"服务器排查"_s);
    wait(400);
    save(window, u"empty-group"_s);
    store.setNavigation(GroveNavigation::all());
    store.setSelection(u"curl"_s);

    if (auto* picker = findByName<GrovePicker>(u"排序"_s, &window)) {
        picker->open();
        save(window, u"picker-open"_s, picker->list());
        picker->close();
    }

    auto* sidebar = window.findChild<SidebarView*>();
    // Emitting the sidebar's own signal starts the same path as the user's request, without having
    // to find and click a button.
    emit sidebar->createGroupRequested();
    if (QDialog* editor = openDialog<QDialog>())
        save(window, u"group-editor"_s, editor, true);
    closeDialogs();

    emit sidebar->deleteGroupRequested(daily);
    if (QDialog* confirmation = openDialog<QDialog>())
        save(window, u"delete-confirmation"_s, confirmation, true);
    closeDialogs();

    window.showScope();
    if (window.scopeView())
        save(window, u"scope"_s, window.scopeView());
    if (window.scopeView())
        window.scopeView()->close();

    store.setSelection(u"ffmpeg"_s);
    wait();
    if (click(u"阅读完整本地手册"_s, &window)) {
        if (QDialog* manual = openDialog<QDialog>())
            save(window, u"manual-viewer"_s, manual, true);
        closeDialogs();
    }
    store.setSelection(u"curl"_s);
    wait();
    if (click(u"编辑"_s, &window)) {
        if (QDialog* note = openDialog<QDialog>())
            save(window, u"note-editor"_s, note, true);
        closeDialogs();
    }

    // Two commands installed since the last scan, with the user's usage counts turned on.
    fixture.installLater->store(true);
    // The later catalog was switched on just above, so the rescan below finds fd and rg, which the
    // first scan did not have.
    store.setUsageCounting(true);
    store.rescan();
    wait(800);
    store.setNavigation(GroveNavigation::newCommands());
    wait(400);
    store.setSelection(u"rg"_s);
    save(window, u"new-commands"_s);
    store.setNavigation(GroveNavigation::all());
    store.setSelection(u"curl"_s);

    // Raised before the rescan, so that scan stays open while its picture is taken. It is lowered
    // again before the fixture goes.
    fixture.holdScan->store(true);
    store.rescan();
    wait(400);
    save(window, u"scan-in-progress"_s);
    fixture.holdScan->store(false);
    return 0;
}
