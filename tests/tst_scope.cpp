/*
 * Shows the scan scope popup over a real GroveStore whose default directories and scan results are
 * scripted, then checks its texts, colours, rows and buttons. A test describes a ScriptedScan,
 * builds a ScopeFixture from it and calls open(), which waits for the first scan unless hold(true)
 * came before. From there changes run both ways: clicks must reach the store, and store updates
 * must show in the open popup. Requests to the desktop are recorded instead of carried out, and
 * the placement test uses the full window.
 */
#include "WindowFixture.h"

#include "Reference.h"
#include "platform/FileManager.h"
#include "scope/ScanScopeView.h"
#include "sidebar/SidebarView.h"
#include "theme/Theme.h"
#include "widgets/IconButton.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a scan reports; the coverage lists the directories it was given, each with its status.
struct ScriptedScan {
    QHash<QString, QString> statuses; // path → status; "已扫描" when absent
    QStringList warnings;
    int extraDirectories = 0; // more directories in the default list
};

// A store over a scan the test describes, and the popup over that store (no window).
class ScopeFixture {
public:
    explicit ScopeFixture(const ScriptedScan& script, const LibraryState& library = {}) : m_script(script) {
        Theme::apply(*qApp);
        GroveStore::Environment environment;
        const int extra = script.extraDirectories;
        // None of these paths has to exist, because the scripted scan reads no directory and only
        // echoes the list it is given.
        environment.defaultDirectories = [extra] {
            QStringList directories{u"/usr/bin"_s, u"/Volumes/share/bin"_s, u"/usr/local/bin"_s};
            for (int i = 0; i < extra; ++i)
                directories.append(u"/opt/extra%1/bin"_s.arg(i));
            return directories;
        };
        // The loop keeps the store in its scanning state until the test releases the flag or the
        // store asks for a stop. It must run off the test's thread, or the sleep would block the
        // very code that releases it; hence the atomic flag.
        environment.scan = [this, hold = m_hold](const QStringList& directories, bool, const ScanLimits&,
                                                 const CommandScanner::Progress&, std::stop_token stop) {
            while (hold->load() && !stop.stop_requested())
                QThread::msleep(5);
            // The commands come from the shared window fixture, but the coverage is rebuilt from
            // the directories passed in. A directory added to the store's library therefore shows
            // up as a row, each with 4 executables.
            ScanResult result = WindowFixture::fixtureScan();
            result.coverage.clear();
            for (const QString& directory : directories)
                result.coverage.append({directory, m_script.statuses.value(directory, u"已扫描"_s), 4});
            result.warnings = m_script.warnings;
            return result;
        };
        m_store = std::make_unique<GroveStore>(&m_panels, m_data.path(), environment);
        if (library != LibraryState())
            m_store->updateLibrary([&](LibraryState& state) { state = library; });
    }
    // The order matters: the hold is released first so that a waiting scan can return, then the
    // popup is deleted while the store it refers to still exists. The store itself goes with the
    // members afterwards.
    ~ScopeFixture() {
        m_hold->store(false);
        delete m_view.data();
    }

    GroveStore& store() { return *m_store; }
    ScriptedPanels& panels() { return m_panels; }
    void hold(bool held) { m_hold->store(held); }

    // Waits for the first scan unless held, then opens the popup.
    ScanScopeView* open() {
        // Runs the event loop for up to ten seconds. A time-out only warns, because a function
        // returning a pointer cannot use QVERIFY; the test then fails at its own checks.
        if (!m_hold->load() &&
            !QTest::qWaitFor([this] { return m_store->scan().has_value() && !m_store->scanning(); }, 10000))
            qWarning("the scripted scan did not finish");
        m_view = new ScanScopeView(*m_store, nullptr);
        // The fixture deletes the popup itself, so closing it must not destroy it.
        m_view->setAttribute(Qt::WA_DeleteOnClose, false);
        m_view->show();
        return m_view;
    }

private:
    // Members are destroyed in reverse order. m_script, m_data, m_panels and m_hold must stay
    // declared before m_store, because the store is given the panels and the data path, and its
    // scan closure reads the script through this.
    ScriptedScan m_script;
    QTemporaryDir m_data;
    ScriptedPanels m_panels;
    std::shared_ptr<std::atomic<bool>> m_hold = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<GroveStore> m_store;
    QPointer<ScanScopeView> m_view;
};

// Matches the whole text and skips labels that are hidden inside root. isVisibleTo() ignores
// whether root itself is on screen. Null when nothing matches, so check the result before using
// it.
QLabel* labelWith(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return label;
    }
    return nullptr;
}

QPushButton* button(QWidget* root, const QString& text) {
    return findByName<QPushButton>(text, root);
}

// The row of the coverage list for `path`.
QWidget* coverageRow(ScanScopeView* view, const QString& path) {
    // Rows are direct children of the scrolled widget and carry their path as accessible name. A
    // row scrolled out of sight still counts, since isVisibleTo() ignores clipping.
    for (QWidget* row : view->coverageList()->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (row->accessibleName() == path && row->isVisibleTo(view))
            return row;
    }
    return nullptr;
}

// The grey level of the darkest pixel `widget` draws: the ink of its text.
int darkestGrey(QWidget* widget) {
    // qGray runs from 0 for black to 255 for white, so the minimum is the text as long as the text
    // is darker than its background.
    const QImage image = widget->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

// Every reveal asked of the desktop, instead of a file manager.
struct RecordedDesktop {
    QStringList calls;  // "method uri"
    QList<QUrl> opened; // fallbacks
    bool fileManagerAnswers = true;
    FileManager::Desktop previous;

    RecordedDesktop() {
        FileManager::Desktop desktop;
        // Setting fileManagerAnswers to false makes the call report failure at once, which leads
        // to the openUrl fallback. Both closures capture this, so the object must stay where it
        // was created while it is installed.
        desktop.callFileManager = [this](const QString& method, const QStringList& uris, std::function<void()> failed) {
            calls.append(method + u' ' + uris.join(u'|'));
            if (!fileManagerAnswers)
                failed();
        };
        desktop.openUrl = [this](const QUrl& url) { opened.append(url); };
        previous = FileManager::setDesktop(desktop);
    }
    // Puts back what setDesktop() returned, so later tests are not left with closures over a dead
    // object.
    ~RecordedDesktop() { FileManager::setDesktop(previous); }
};

} // namespace

// The scan scope popup: its texts, the coverage list, the user's own directories, the description
// exchange buttons and the way to the data folder.
class ScopeTest : public QObject {
    Q_OBJECT

private slots:
    void showsEveryTextOfTheScope() {
        ScopeFixture fixture({});
        ScanScopeView* view = fixture.open();
        QCOMPARE(view->width(), 510);
        // The command count comes from the fixture's scan. The size of the library is asked of
        // Reference, so adding entries to it does not break this list.
        const QStringList texts{
            u"扫描范围与状态"_s,
            u"扫描 PATH 和常见安装目录，不执行发现的命令。桌面环境的 PATH 可能与终端不同；别名、函数和未激活的虚拟环境暂不收录。"_s,
            u"同名命令保留所有位置，详情中的首个路径按本次扫描环境优先。Shell 内建命令另行标记。"_s,
            u"单路后台扫描 · 最多 128 个目录、50,000 个目录项、20 秒；不递归，跳过网络卷，手册摘要读取预算 16 MB。"_s,
            u"发现 12 个命令"_s,
            u"离线说明库"_s,
            u"随应用分发 %1 条中文释义。自定义说明独立保存，重扫和升级均不覆盖，可导出给其他电脑使用。"_s.arg(
                Reference::bundledCount()),
            u"自定义 0 条"_s,
            u"数据只保存在本机"_s,
        };
        for (const QString& text : texts)
            QVERIFY2(labelWith(view, text), qPrintable(text));
        for (const QString& title :
             {u"添加扫描目录…"_s, u"导入说明…"_s, u"导出我的说明…"_s, u"在文件管理器中查看数据"_s})
            QVERIFY2(button(view, title), qPrintable(title));
        QCOMPARE(view->coverageList()->height(), 170);
        saveScreenshot(view, u"scan-scope"_s);
    }

    void statusesOtherThanScannedStandOut_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("accent");
        QTest::newRow("read to the end") << u"/usr/bin"_s << u"已扫描"_s << false;
        QTest::newRow("network volume") << u"/Volumes/share/bin"_s << u"网络卷已跳过"_s << true;
        QTest::newRow("cut off") << u"/usr/local/bin"_s << u"达到扫描上限或已停止"_s << true;
    }
    void statusesOtherThanScannedStandOut() {
        QFETCH(QString, path);
        QFETCH(QString, status);
        QFETCH(bool, accent);
        ScriptedScan script;
        // /usr/bin is left out on purpose and falls back to the scanned status, the one row
        // without an accent.
        script.statuses = {{u"/Volumes/share/bin"_s, u"网络卷已跳过"_s},
                           {u"/usr/local/bin"_s, u"达到扫描上限或已停止"_s}};
        script.warnings = {u"已跳过网络卷：/Volumes/share/bin"_s, u"扫描已停止。"_s};
        ScopeFixture fixture(script);
        ScanScopeView* view = fixture.open();

        QWidget* row = coverageRow(view, path);
        QVERIFY(row);
        QLabel* pathLabel = labelWith(row, path);
        QVERIFY(pathLabel);
        QVERIFY(pathLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(pathLabel->font().pixelSize(), 10);
        QLabel* statusLabel = labelWith(row, status + u" · 4 个可执行文件"_s);
        QVERIFY(statusLabel);
        QCOMPARE(statusLabel->palette().color(QPalette::WindowText), accent ? Theme::accentInk() : Theme::muted());

        // The warnings follow the found count, in order, in accentInk.
        for (const QString& warning : script.warnings) {
            QLabel* label = labelWith(view, warning);
            QVERIFY2(label, qPrintable(warning));
            QCOMPARE(label->palette().color(QPalette::WindowText), Theme::accentInk());
        }
        // y() is relative to the parent widget, so this comparison holds only while both warnings
        // share one parent.
        QVERIFY(labelWith(view, script.warnings.at(0))->y() < labelWith(view, script.warnings.at(1))->y());
    }

    void followsTheStoreFromBeforeTheFirstScan() {
        ScopeFixture fixture({});
        // The hold has to be set before open(), which would otherwise wait until the first scan is
        // finished and skip the state under test.
        fixture.hold(true);
        ScanScopeView* view = fixture.open();
        QTRY_VERIFY(fixture.store().scanning());
        QVERIFY(!fixture.store().scan());
        QVERIFY(!coverageRow(view, u"/usr/bin"_s));
        QVERIFY(!button(view, u"添加扫描目录…"_s)->isEnabled());
        for (QLabel* label : view->findChildren<QLabel*>())
            QVERIFY2(!label->text().startsWith(u"发现 "_s) || !label->isVisibleTo(view), qPrintable(label->text()));

        fixture.hold(false);
        QTRY_VERIFY(!fixture.store().scanning());
        QVERIFY(button(view, u"添加扫描目录…"_s)->isEnabled());
        QTRY_VERIFY(coverageRow(view, u"/usr/bin"_s));
        QVERIFY(labelWith(view, u"发现 12 个命令"_s));
    }

    void onlyAddedDirectoriesCanBeRemoved() {
        LibraryState library;
        library.additionalDirectories = {u"/srv/tools/bin"_s};
        ScopeFixture fixture({}, library);
        ScanScopeView* view = fixture.open();
        QWidget* added = coverageRow(view, u"/srv/tools/bin"_s);
        QVERIFY(added);
        // The three default directories get a row like the added one but no remove button; only
        // entries of additionalDirectories offer it.
        for (const QString& path : {u"/usr/bin"_s, u"/Volumes/share/bin"_s, u"/usr/local/bin"_s})
            QVERIFY2(!findByName<IconButton>(u"移除自定义扫描目录"_s, coverageRow(view, path)), qPrintable(path));
        auto* remove = findByName<IconButton>(u"移除自定义扫描目录"_s, added);
        QVERIFY(remove);
        QCOMPARE(remove->toolTip(), u"移除自定义扫描目录"_s);

        remove->click();
        // Saved at once, and the new scan no longer lists the directory.
        QVERIFY(fixture.store().library().additionalDirectories.isEmpty());
        QTRY_VERIFY(!fixture.store().scanning());
        QTRY_VERIFY(!coverageRow(view, u"/srv/tools/bin"_s));
        // New rows are shown by a queued call of their layout.
        QTRY_VERIFY(coverageRow(view, u"/usr/bin"_s));
    }

    void addingADirectoryListsItAfterTheScan() {
        ScopeFixture fixture({});
        ScanScopeView* view = fixture.open();
        // Prepares the answer of the scripted folder dialog before the click asks for it. The
        // library must hold the new path as soon as click() returns, whereas its row appears only
        // after the next scan.
        fixture.panels().foldersAnswer = QStringList{u"/srv/new/bin"_s};
        button(view, u"添加扫描目录…"_s)->click();
        QCOMPARE(fixture.store().library().additionalDirectories, QStringList{u"/srv/new/bin"_s});
        QTRY_VERIFY(coverageRow(view, u"/srv/new/bin"_s));
        QVERIFY(findByName<IconButton>(u"移除自定义扫描目录"_s, coverageRow(view, u"/srv/new/bin"_s)));
        QVERIFY(view->isVisible());
    }

    void disabledButtonsLookDisabled_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("export without notes") << u"导出我的说明…"_s;
        QTest::newRow("add while scanning") << u"添加扫描目录…"_s;
    }
    void disabledButtonsLookDisabled() {
        QFETCH(QString, title);
        // The title decides how the button comes to be disabled: adding is blocked by a held scan,
        // exporting by the lack of notes. The same flag later selects the step that enables it.
        const bool whileScanning = title == u"添加扫描目录…"_s;
        ScopeFixture fixture({});
        fixture.hold(whileScanning);
        ScanScopeView* view = fixture.open();
        QTRY_COMPARE(fixture.store().scanning(), whileScanning);
        QPushButton* target = button(view, title);
        QVERIFY(!target->isEnabled());
        const int disabled = darkestGrey(target);

        if (whileScanning)
            fixture.hold(false);
        else
            fixture.store().setNote(u"排查端口占用"_s, u"curl"_s);
        QTRY_VERIFY(target->isEnabled());
        const int enabled = darkestGrey(target);
        // The disabled text must be at least 40 grey levels lighter than the enabled one: with an
        // enabled value of 60, a disabled value of 99 fails and 100 passes.
        QVERIFY2(disabled >= enabled + 40, qPrintable(u"disabled %1, enabled %2"_s.arg(disabled).arg(enabled)));
    }

    void exportNeedsNotesOrOverrides_data() {
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("override");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("count");
        QTest::newRow("nothing") << false << false << false << u"自定义 0 条"_s;
        QTest::newRow("a note") << true << false << true << u"自定义 1 条"_s;
        // A category override alone is enough to allow the export, but the count covers notes only
        // and stays at 0.
        QTest::newRow("only an override") << false << true << true << u"自定义 0 条"_s;
        QTest::newRow("both") << true << true << true << u"自定义 1 条"_s;
    }
    void exportNeedsNotesOrOverrides() {
        QFETCH(bool, note);
        QFETCH(bool, override);
        QFETCH(bool, enabled);
        QFETCH(QString, count);
        ScopeFixture fixture({});
        ScanScopeView* view = fixture.open();
        QVERIFY(!button(view, u"导出我的说明…"_s)->isEnabled());
        // Changes made while the popup is open show at once.
        fixture.store().updateLibrary([&](LibraryState& library) {
            if (note)
                library.notes.insert(u"jq"_s, u"处理 JSON"_s);
            if (override)
                library.categories.insert(u"jq"_s, CommandCategory::development);
        });
        QCOMPARE(button(view, u"导出我的说明…"_s)->isEnabled(), enabled);
        QVERIFY(labelWith(view, count));
    }

    void manyDirectoriesScrollInsideTheList() {
        ScriptedScan few;
        ScopeFixture small(few);
        // The height with three directories is the reference. With 43 the popup must ask for the
        // same height, because the extra rows belong inside the scroll area.
        const int smallHeight = small.open()->sizeHint().height();
        ScriptedScan many;
        many.extraDirectories = 40;
        ScopeFixture large(many);
        ScanScopeView* view = large.open();
        // Numbering starts at 0, so this is the last row; waiting for it ensures that the list is
        // filled before it is measured.
        QTRY_VERIFY(coverageRow(view, u"/opt/extra39/bin"_s));
        QCOMPARE(view->coverageList()->height(), 170);
        QCOMPARE(view->sizeHint().height(), smallHeight);
        QVERIFY(view->coverageList()->verticalScrollBar()->maximum() > 0);
    }

    void revealsTheDataFolderTheStoreUses() {
        // Installed before the click so that no real file manager opens, and declared first so
        // that it outlasts the popup.
        RecordedDesktop desktop;
        ScopeFixture fixture({});
        ScanScopeView* view = fixture.open();
        button(view, u"在文件管理器中查看数据"_s)->click();
        const QString root = fixture.store().root();
        QCOMPARE(desktop.calls, QStringList{u"ShowFolders "_s + QUrl::fromLocalFile(root).toString()});
        QVERIFY(desktop.opened.isEmpty());
        QVERIFY(QFileInfo(root).isDir());
    }

    void revealAsksTheFileManagerThenOpensTheFolder_data() {
        QTest::addColumn<bool>("item");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("fallback");
        // For a file the file manager is asked to show the item itself, while the fallback opens
        // the folder that contains it. For a folder both use the folder.
        QTest::newRow("file") << true << u"/usr/bin/git"_s << u"ShowItems file:///usr/bin/git"_s << u"/usr/bin"_s;
        QTest::newRow("file with blank and Chinese")
            << true << u"/home/someone/我的 工具/run"_s
            << u"ShowItems file:///home/someone/%E6%88%91%E7%9A%84%20%E5%B7%A5%E5%85%B7/run"_s
            << u"/home/someone/我的 工具"_s;
        QTest::newRow("folder") << false << u"/srv/data/"_s << u"ShowFolders file:///srv/data"_s << u"/srv/data"_s;
        // The path is cleaned before it becomes a URI: /srv/./data/../data turns into /srv/data,
        // just as the trailing slash is dropped in the row before.
        QTest::newRow("unclean path") << false << u"/srv/./data/../data"_s << u"ShowFolders file:///srv/data"_s
                                      << u"/srv/data"_s;
    }
    void revealAsksTheFileManagerThenOpensTheFolder() {
        QFETCH(bool, item);
        QFETCH(QString, path);
        QFETCH(QString, call);
        QFETCH(QString, fallback);
        // The file manager is asked in both passes; the fallback URL follows only when it fails. A
        // new recorder in each pass starts with empty lists, so the calls of the first do not
        // count in the second.
        for (const bool answers : {true, false}) {
            RecordedDesktop desktop;
            desktop.fileManagerAnswers = answers;
            if (item)
                FileManager::showItems(path);
            else
                FileManager::showFolder(path);
            QCOMPARE(desktop.calls, QStringList{call});
            QCOMPARE(desktop.opened, answers ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(fallback)});
        }
    }

    void opensAboveTheSidebarButtonOnScreen() {
        WindowFixture fixture;
        fixture.showAndWait();
        QWidget* anchor = fixture.window().findChild<SidebarView*>()->scopeButton();
        static_cast<QAbstractButton*>(anchor)->click();
        // The pointer is read once, so the window must have created the popup by the time click()
        // returns. The wait below covers only its becoming visible.
        ScanScopeView* view = fixture.window().scopeView();
        QTRY_VERIFY(view && view->isVisible());
        QVERIFY(view->windowFlags() & Qt::Popup);
        const QRect screen = anchor->screen()->availableGeometry();
        QVERIFY(screen.contains(view->frameGeometry()));
        // The lower edge of the popup must lie above the top of the button, both in global
        // coordinates.
        QVERIFY(view->frameGeometry().bottom() < anchor->mapToGlobal(QPoint(0, 0)).y());
        // Escape closes it, and the button opens a fresh one.
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!fixture.window().scopeView());
        static_cast<QAbstractButton*>(anchor)->click();
        QTRY_VERIFY(fixture.window().scopeView() && fixture.window().scopeView()->isVisible());
    }
};

// Creates a QApplication, which widgets need, instead of the core application used for tests
// without a display.
QTEST_MAIN(ScopeTest)
#include "tst_scope.moc"
