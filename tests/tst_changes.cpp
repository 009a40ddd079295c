// What is new on the machine: the comparison of each scan with the names known before it, its
// file, the window's "新增命令" row, badge and inspector line, and `toolgrove new` run as the real
// program between two scans of a fixture folder.
#include "TestFiles.h"
#include "WindowFixture.h"

#include "CatalogChanges.h"
#include "CatalogPersistence.h"
#include "PromptPurposes.h"
#include "ScanRecords.h"
#include "catalog/CommandListModel.h"
#include "catalog/CommandTable.h"
#include "sidebar/NavRow.h"
#include "sidebar/SidebarView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs pairs of scans through the change tracking, starting close to the core and ending at the
// user. Table rows go straight into CatalogChanges::after, then ScanRecords::record keeps the
// result in a folder, then a GroveStore scans a real folder, and last come the window and a child
// process. Each of these tests first lets one scan set the known names, then changes what is there
// and scans again, because a difference shows only against an earlier record. Tests that write
// files use their own temporary folders, so none depends on what another left behind. The
// hand-made scans use the two fixed times here, which keeps day counts independent of the clock.
const QDateTime before(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
// Has to stay below `before`: globals of one file are initialised in the order they are defined.
const QDateTime later = before.addDays(2);

// A scan that found `names` (a name starting with "builtin:" is a builtin without a file).
ScanResult scanOf(const QStringList& names, const QDateTime& when, bool cutShort = false) {
    // `cutShort` changes nothing but the coverage text, so the comparison can learn of an
    // incomplete scan only from there. A name like "builtin:cd" becomes the command "cd" with no
    // path, as mid(8) drops the eight characters of the prefix; "a" gets the path /usr/bin/a.
    ScanResult scan;
    for (const QString& name : names) {
        const bool builtin = name.startsWith(u"builtin:"_s);
        const QString plain = builtin ? name.mid(8) : name;
        scan.commands.append(
            CommandRecord::make(plain, builtin ? QStringList() : QStringList{u"/usr/bin/"_s + plain}, {}, {}, builtin));
    }
    scan.scannedAt = when;
    scan.coverage = {{u"/usr/bin"_s, cutShort ? u"达到扫描上限或已停止"_s : u"已扫描"_s, names.size()}};
    return scan;
}

QSet<QString> setOf(const QStringList& names) {
    return QSet<QString>(names.cbegin(), names.cend());
}

// Writes a small shell script and gives its owner the execute bit, without which a file is no
// runnable command. It returns void because QVERIFY leaves the function with a plain return when a
// check fails.
void makeCommand(const QString& folder, const QString& name) {
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Result of one run of the program. A status of -1 marks a process that crashed, which keeps it
// apart from the exit codes 0, 1 and 2 that the test expects.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

} // namespace

// Test table columns hold their values by meta-type, and this declares one for the optional. The
// macro must stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<CatalogChanges>)

class ChangesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row streams its values in the order of the columns, and their types must match exactly.
    // That is why a missing record is written as a full std::optional<CatalogChanges>() and not as
    // std::nullopt.
    void comparison_data() {
        QTest::addColumn<std::optional<CatalogChanges>>("previous");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<QStringList>("appeared");
        QTest::addColumn<QStringList>("disappeared");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<bool>("complete"); // the known names are a full starting point

        // A record with names but no dated arrivals or removals. Passing false for `complete`
        // stands for names that came from a scan cut short.
        const auto known = [](const QStringList& names, bool complete = true) {
            return std::optional(CatalogChanges{setOf(names), {}, {}, complete});
        };
        QTest::addRow("first scan marks nothing") << std::optional<CatalogChanges>() << QStringList{u"a"_s, u"b"_s}
                                                  << false << QStringList() << QStringList()
                                                  << QStringList{u"a"_s, u"b"_s} << true;
        QTest::addRow("installed") << known({u"a"_s, u"b"_s}) << QStringList{u"a"_s, u"b"_s, u"c"_s} << false
                                   << QStringList{u"c"_s} << QStringList() << QStringList{u"a"_s, u"b"_s, u"c"_s}
                                   << true;
        QTest::addRow("removed") << known({u"a"_s, u"b"_s}) << QStringList{u"a"_s} << false << QStringList()
                                 << QStringList{u"b"_s} << QStringList{u"a"_s} << true;
        // "b" was not found, but the scan stopped early, so its absence proves nothing: it stays
        // known and is not listed as gone. "c" was really seen and so counts as new even here.
        QTest::addRow("a short scan reports nothing gone")
            << known({u"a"_s, u"b"_s}) << QStringList{u"a"_s, u"c"_s} << true << QStringList{u"c"_s} << QStringList()
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << true;
        // "b" may have been installed all along and merely missed by the short scan, so it joins
        // the known names unmarked. From this scan on the record is complete, and later arrivals
        // can be marked.
        QTest::addRow("after a short first scan, the first full one marks nothing")
            << known({u"a"_s}, false) << QStringList{u"a"_s, u"b"_s} << false << QStringList() << QStringList()
            << QStringList{u"a"_s, u"b"_s} << true;
        QTest::addRow("a short first scan")
            << std::optional<CatalogChanges>() << QStringList{u"a"_s} << true << QStringList() << QStringList()
            << QStringList{u"a"_s} << false;
        // "cd" is found but ends up neither new nor known. If it were known, a scan under another
        // shell would report it as removed.
        QTest::addRow("builtins come and go with the shell")
            << known({u"a"_s}) << QStringList{u"a"_s, u"builtin:cd"_s} << false << QStringList() << QStringList()
            << QStringList{u"a"_s} << true;
        // "b" returns after a removal: it moves from the disappeared names to the appeared ones
        // with the new scan's date. The 200-day-old entry for "a" is dropped from the appeared
        // names, while "a" itself stays known.
        std::optional<CatalogChanges> gone = known({u"a"_s});
        gone->disappeared.insert(u"b"_s, before);
        gone->appeared.insert(u"a"_s, before.addDays(-200)); // older than what is kept
        QTest::addRow("installed again") << gone << QStringList{u"a"_s, u"b"_s} << false << QStringList{u"b"_s}
                                         << QStringList() << QStringList{u"a"_s, u"b"_s} << true;
    }

    void comparison() {
        QFETCH(std::optional<CatalogChanges>, previous);
        QFETCH(QStringList, found);
        QFETCH(bool, cutShort);
        QFETCH(QStringList, appeared);
        QFETCH(QStringList, disappeared);
        QFETCH(QStringList, known);
        QFETCH(bool, complete);
        const CatalogChanges next = CatalogChanges::after(previous, scanOf(found, later, cutShort));
        QCOMPARE(setOf(next.appeared.keys()), setOf(appeared));
        QCOMPARE(setOf(next.disappeared.keys()), setOf(disappeared));
        // An arrival is dated with the time of the scan that found it.
        for (const QString& name : appeared)
            QCOMPARE(next.appeared.value(name), later);
        QCOMPARE(next.known, setOf(known));
        QCOMPARE(next.complete, complete);
    }

    void recentMeansThirtyDays() {
        CatalogChanges changes{setOf({u"a"_s, u"b"_s, u"c"_s}), {}, {}, true};
        // Counted from `later`, "a" at 29 days is inside the window, "b" at 31 is outside and "c"
        // at 1 is inside. The result is ordered newest first, hence "c" before "a".
        changes.appeared = {{u"a"_s, later.addDays(-29)}, {u"b"_s, later.addDays(-31)}, {u"c"_s, later.addDays(-1)}};
        QCOMPARE(changes.recentlyAppeared(later), (QStringList{u"c"_s, u"a"_s}));
        QVERIFY(changes.hasRecentChange(later));
        // Thirty days on, even the newest arrival, "c", is 31 days old, so nothing recent remains.
        QVERIFY(!changes.hasRecentChange(later.addDays(30)));

        // A removal alone is a change too, though nothing is new.
        CatalogChanges removal{setOf({u"a"_s}), {}, {{u"z"_s, later.addDays(-2)}}, true};
        QVERIFY(removal.recentlyAppeared(later).isEmpty());
        QCOMPARE(removal.recentlyDisappeared(later), QStringList{u"z"_s});
        QVERIFY(removal.hasRecentChange(later));
    }

    // The record lives in a file of its own, so the catalog keeps the form older versions read; a
    // damaged record counts as none and is replaced.
    void recordFile() {
        QTemporaryDir root;
        const ScanRecords::Outcome first =
            ScanRecords::record(root.path(), scanOf({u"a"_s}, before), {}, false, {}, QDeadlineTimer(1000));
        QVERIFY(first.failures.isEmpty());
        // Gets no earlier state passed in: it finds "a" in what the first call left in the folder,
        // and so marks only "b".
        const ScanRecords::Outcome second =
            ScanRecords::record(root.path(), scanOf({u"a"_s, u"b"_s}, later), {}, false, {}, QDeadlineTimer(1000));
        QCOMPARE(second.changes.appeared, (QHash<QString, QDateTime>{{u"b"_s, later}}));
        QCOMPARE(ScanRecords::readChanges(root.path()), second.changes);
        QVERIFY(!QFileInfo::exists(root.filePath(u"catalog.json"_s)));
        QVERIFY(!second.usage);

        QFile damaged(root.filePath(CatalogChanges::fileName));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // JSON that breaks off after a key, as a half-written file would.
        damaged.write("{\"known\":");
        damaged.close();
        QVERIFY(!ScanRecords::readChanges(root.path()));
        // "c" was never recorded, so it would be marked as new if anything of the old record still
        // counted. An empty list shows that this scan was taken as a first one.
        const ScanRecords::Outcome fresh =
            ScanRecords::record(root.path(), scanOf({u"a"_s, u"c"_s}, later), {}, false, {}, QDeadlineTimer(1000));
        QVERIFY(fresh.changes.appeared.isEmpty());
        QCOMPARE(ScanRecords::readChanges(root.path())->known, setOf({u"a"_s, u"c"_s}));
    }

    // The real scanner over a folder between two scans: what was installed is new, what was removed
    // is gone, and the first scan marked nothing.
    void storeComparesRealScans() {
        QTemporaryDir data;
        QTemporaryDir bin;
        makeCommand(bin.path(), u"tg-alpha"_s);
        makeCommand(bin.path(), u"tg-beta"_s);
        // The injected functions confine the store to the `bin` folder and give it no shell
        // history, so the expected counts don't depend on what is installed or typed on the
        // machine running the test.
        GroveStore::Environment environment;
        environment.defaultDirectories = [folder = bin.path()] { return QStringList{folder}; };
        environment.scan = [](const QStringList& directories, bool, const ScanLimits& limits,
                              const CommandScanner::Progress& progress, std::stop_token stop) {
            return CommandScanner::scan(directories, false, limits, progress, stop);
        };
        environment.historySources = [] { return QList<ShellHistory::Source>(); };
        GroveStore store(nullptr, data.path(), environment);
        // The store begins its first scan without being asked, so the test only waits for the
        // result.
        QTRY_COMPARE(store.commands().size(), 2);
        // Without this wait the next two checks could pass merely because no comparison exists
        // yet.
        QTRY_VERIFY(store.changes().has_value());
        QVERIFY(store.newCommands().isEmpty());
        QVERIFY(!store.showsNewCommands());

        makeCommand(bin.path(), u"tg-gamma"_s);
        QVERIFY(QFile::remove(bin.filePath(u"tg-beta"_s)));
        store.rescan();
        QTRY_COMPARE(store.newCommands(), QStringList{u"tg-gamma"_s});
        QVERIFY(store.showsNewCommands());
        QVERIFY(store.changes()->disappeared.contains(u"tg-beta"_s));
        QVERIFY(store.firstSeen(u"tg-gamma"_s));
        // "tg-alpha" was there at the first scan, so when it arrived is unknown and it has no
        // date.
        QVERIFY(!store.firstSeen(u"tg-alpha"_s));

        store.setNavigation(GroveNavigation::newCommands());
        QCOMPARE(store.title(), u"新增命令"_s);
        QTRY_COMPARE(store.results().size(), 1);
        QCOMPARE(store.results().constFirst().name, u"tg-gamma"_s);

        // The catalog keeps exactly the keys every version reads.
        const QJsonObject catalog = QJsonDocument::fromJson(fileBytes(data.filePath(u"catalog.json"_s))).object();
        // Comparing whole sets fails on an extra key as well as on a missing one.
        QCOMPARE(setOf(catalog.keys()), setOf({u"commands"_s, u"warnings"_s, u"directoryCount"_s, u"elapsed"_s,
                                               u"scannedAt"_s, u"coverage"_s}));
    }

    // The row below 我的收藏 appears with the count, the rows carry the badge and the inspector says
    // when the command was first seen.
    void windowShowsNewCommands() {
        WindowFixture fixture;
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        auto* sidebar = fixture.window().findChild<SidebarView*>();
        // Looks the row up afresh on each call, since it doesn't exist at first and appears only
        // after a rescan. The cast gives both returns the same type, which the lambda's deduced
        // return type requires.
        const auto newRow = [&] {
            for (NavRow* row : sidebar->rows()) {
                if (row->destination() == GroveNavigation::newCommands())
                    return row;
            }
            return static_cast<NavRow*>(nullptr);
        };
        QTRY_VERIFY(store.changes().has_value());
        QVERIFY(!newRow());

        // Must be set before the rescan, so that the fixture's scan includes the two extra
        // commands, "rg" and "fd".
        fixture.installLater->store(true);
        store.rescan();
        QTRY_VERIFY(newRow());
        QCOMPARE(sidebar->rows().indexOf(newRow()), 2);
        QCOMPARE(newRow()->accessibleName(), u"新增命令，2 个命令"_s);

        auto* table = fixture.window().findChild<CommandTable*>();
        // A name that isn't listed has a negative row and counts as unmarked, so the wait below
        // goes on until the row is there and carries the mark.
        const auto isMarked = [&](const QString& name) {
            const int row = table->listModel()->rowOf(name);
            return row >= 0 && table->listModel()->index(row).data(CommandListModel::NewRole).toBool();
        };
        QTRY_VERIFY(isMarked(u"rg"_s));
        QVERIFY(!isMarked(u"git"_s));

        QTest::mouseClick(newRow(), Qt::LeftButton);
        QTRY_COMPARE(store.results().size(), 2);
        store.setSelection(u"fd"_s);
        // The label shows the local day. A scan time near midnight in UTC can fall on another date
        // locally, so it is converted before year, month and day are taken.
        const QDate seen = WindowFixture::laterScan().scannedAt.toLocalTime().date();
        QTRY_COMPARE(findByName<QLabel>(u"首次发现"_s, &fixture.window())->text(),
                     u"新 · %1年%2月%3日首次发现"_s.arg(seen.year()).arg(seen.month()).arg(seen.day()));
        // "git" was known from the first scan, so the label has to go away when the selection
        // moves to it.
        store.setSelection(u"git"_s);
        QTRY_VERIFY(!findByName<QLabel>(u"首次发现"_s, &fixture.window()));
    }

    // `toolgrove new` between two scans of this machine, with fake commands added to and removed
    // from a folder on PATH.
    void terminalListsNewAndGone() {
        QTemporaryDir home;
        QTemporaryDir bin;
        makeCommand(bin.path(), u"tg-fake-alpha"_s);
        makeCommand(bin.path(), u"tg-fake-beta"_s);
        // Every run shares `home`, so each one finds the record left by the run before it, and the
        // user's own data stays out of it. `bin` comes first on PATH, and COLUMNS is removed so
        // that the caller's terminal width can't shape the output. A run may take up to two
        // minutes, as it scans the real system folders too.
        const auto run = [&](const QStringList& arguments) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"XDG_DATA_HOME"_s, home.path());
            environment.insert(u"PATH"_s, bin.path() + u":/usr/bin:/bin"_s);
            environment.remove(u"COLUMNS"_s);
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(TOOLGROVE_BINARY), arguments);
            process.waitForFinished(120000);
            return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                       QString::fromUtf8(process.readAllStandardOutput()),
                       QString::fromUtf8(process.readAllStandardError())};
        };

        const Run none = run({u"new"_s});
        QCOMPARE(none.status, 1); // the first scan, made for the answer, marks nothing
        QVERIFY2(none.err.contains(u"最近 30 天没有新出现的命令"_s), qPrintable(none.err));
        QVERIFY(QFileInfo::exists(home.filePath(u"Toolgrove/"_s + PromptPurposes::fileName)));

        makeCommand(bin.path(), u"tg-fake-gamma"_s);
        QVERIFY(QFile::remove(bin.filePath(u"tg-fake-beta"_s)));
        // Compares the changed folder with the names that the first `new` recorded; the queries
        // below rely on this.
        QCOMPARE(run({u"scan"_s}).status, 0);

        const Run names = run({u"new"_s, u"--names"_s});
        QCOMPARE(names.status, 0);
        // Splitting into lines demands the exact name on a line of its own. The check after it
        // searches the whole text, so there even a part of a line would count.
        QVERIFY(names.out.split(u'\n').contains(u"tg-fake-gamma"_s));
        QVERIFY(!names.out.contains(u"tg-fake-alpha"_s));
        const Run gone = run({u"new"_s, u"--gone"_s, u"--names"_s});
        QCOMPARE(gone.status, 0);
        QVERIFY(gone.out.split(u'\n').contains(u"tg-fake-beta"_s));

        const Run json = run({u"new"_s, u"--json"_s});
        QCOMPARE(json.status, 0);
        // Output that isn't valid JSON gives an empty array here, so the search ends at end() and
        // the check below fails before `gamma` is dereferenced.
        const QJsonArray commands = QJsonDocument::fromJson(json.out.toUtf8()).object().value(u"commands"_s).toArray();
        const auto gamma = std::find_if(commands.begin(), commands.end(), [](const QJsonValue& value) {
            return value.toObject().value(u"name"_s).toString() == u"tg-fake-gamma"_s;
        });
        QVERIFY(gamma != commands.end());
        const QDateTime firstSeen = QDateTime::fromString(gamma->toObject().value(u"firstSeen"_s).toString(), Qt::ISODate);
        QVERIFY(firstSeen.isValid());

        // A surplus argument gives 2, distinct from 1 for an empty answer and 0 for a list.
        QCOMPARE(run({u"new"_s, u"extra"_s}).status, 2);
    }
};

// Creates the application object that the window test's widgets need. The .moc include must follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ChangesTest)
#include "tst_changes.moc"
