/*
 * Builds a main window over a store whose scan, clock, history sources and manual renderer are
 * replaced by scripted functions, so each test starts from the same catalog. The constructor
 * writes the optional library file, fills the environment, lets the caller change it, then makes
 * the store and after it the window. The scripted scan shares two atomic flags with the test: one
 * holds a scan open, the other switches its result. The destructor lowers the first flag, then
 * removes the window before the store.
 */
#include "WindowFixture.h"

#include "theme/Theme.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

CommandRecord record(const QString& name, const QStringList& paths, bool builtin = false,
                     const std::optional<QString>& manualSummary = std::nullopt,
                     const std::optional<QString>& manualPath = std::nullopt) {
    return CommandRecord::make(name, paths, manualSummary, manualPath, builtin);
}

} // namespace

ScanResult WindowFixture::fixtureScan() {
    ScanResult result;
    result.commands = {
        record(u"cd"_s, {}, true),
        record(u"curl"_s, {u"/usr/bin/curl"_s}),
        record(u"echo"_s, {u"/usr/bin/echo"_s}, true),
        record(u"ffmpeg"_s, {u"/usr/bin/ffmpeg"_s}, false, u"media converter"_s,
               u"/usr/share/man/man1/ffmpeg.1.gz"_s),
        record(u"git"_s, {u"/usr/bin/git"_s, u"/usr/local/bin/git"_s}),
        record(u"grove-own-tool"_s, {u"/home/someone/.local/bin/grove-own-tool"_s}),
        record(u"jq"_s, {u"/opt/homebrew/bin/jq"_s}),
        record(u"ls"_s, {u"/usr/bin/ls"_s}),
        record(u"python3"_s, {u"/usr/bin/python3"_s, u"/usr/local/bin/python3"_s, u"/home/someone/.pyenv/shims/python3"_s}),
        record(u"ssh"_s, {u"/usr/bin/ssh"_s}),
        record(u"tar"_s, {u"/usr/bin/tar"_s}),
        record(u"zz-undescribed"_s, {u"/usr/local/bin/zz-undescribed"_s}),
    };
    result.directoryCount = 3;
    result.elapsed = 1.5;
    result.scannedAt = QDateTime(QDate(2026, 5, 4), QTime(14, 15), Qt::UTC);
    result.coverage = {{u"/usr/bin"_s, u"已扫描"_s, 9}, {u"/usr/local/bin"_s, u"已扫描"_s, 2},
                       {u"/home/someone/.local/bin"_s, u"已扫描"_s, 1}};
    return result;
}

ScanResult WindowFixture::laterScan() {
    ScanResult result = fixtureScan();
    result.commands.removeIf([](const CommandRecord& command) { return command.name == u"zz-undescribed"_s; });
    result.commands.append(record(u"fd"_s, {u"/usr/bin/fd"_s}));
    result.commands.append(record(u"rg"_s, {u"/usr/bin/rg"_s}));
    // The two new commands were appended at the end, so sorting puts them back into the name order
    // the fixture list has. The result holds 13 commands: 12 less one, plus two.
    std::sort(result.commands.begin(), result.commands.end(),
              [](const CommandRecord& a, const CommandRecord& b) { return a.name < b.name; });
    result.scannedAt = result.scannedAt.addDays(1);
    return result;
}

WindowFixture::WindowFixture(const std::optional<QByteArray>& library,
                             const std::function<void(GroveStore::Environment&)>& adjust) {
    Theme::apply(*qApp);
    if (library) {
        QFile file(QDir(m_data.path()).filePath(u"library.json"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write(*library);
    }
    GroveStore::Environment environment;
    environment.defaultDirectories = [] { return QStringList{u"/usr/bin"_s, u"/usr/local/bin"_s}; };
    // The shared pointers are copied, not the flags, so a test can flip a flag after construction
    // and the scan sees it, and the flags live as long as the store keeps this function.
    environment.scan = [hold = holdScan, later = installLater](const QStringList&, bool, const ScanLimits&,
                                                               const CommandScanner::Progress& progress,
                                                               std::stop_token stop) {
        if (progress)
            progress(1, 3);
        // Looks at the flag every 5 ms. A stop request also ends the wait, and a full result is
        // still returned then.
        while (hold->load() && !stop.stop_requested())
            QThread::msleep(5);
        return later->load() ? laterScan() : fixtureScan();
    };
    // The fixture is scanned on 4 May 2026 and the later scan on 5 May, so the present is 6 May,
    // 14:15 UTC.
    environment.now = [] { return laterScan().scannedAt.addDays(1); };
    environment.historySources = [] { return QList<ShellHistory::Source>(); };
    environment.renderManual = [](const QString& path, std::stop_token) { return u"MANUAL OF "_s + path; };
    // Runs after the defaults are set, so a test can replace any of them.
    if (adjust)
        adjust(environment);
    m_store = std::make_unique<GroveStore>(&m_panels, m_data.path(), environment);
    // The window works on a reference to the store, so the store is made first and destroyed last.
    m_window = std::make_unique<ContentView>(*m_store);
}

WindowFixture::~WindowFixture() {
    // A scan still held would otherwise keep polling while the store is taken down.
    holdScan->store(false);
    // Dialogs and popups the test left open go with the window.
    m_window.reset();
    m_store.reset();
}

void WindowFixture::showAndWait() {
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (!holdScan->load())
        QTRY_COMPARE(m_store->results().size(), fixtureScan().commands.size());
}

void saveScreenshot(QWidget* widget, const QString& name) {
    const QByteArray folder = qgetenv("TOOLGROVE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    widget->grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
}
