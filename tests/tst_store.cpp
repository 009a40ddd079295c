/*
 * Exercises GroveStore without a window: start-up, scans, the visible list, library edits,
 * description exchange and manual reading. A Fixture joins a temporary data folder, a FakeMachine
 * whose hooks stand in for scanning, cache loading and manual rendering, and ScriptedPanels that
 * answer the dialogs. The hooks run on worker threads and can be held at semaphores, which lets a
 * test look at the state in between before it releases them. Tests usually prepare files and the
 * machine first, then start the store, wait with settle(), and compare the store's state with what
 * is on disk.
 */
#include "TestFiles.h"
#include "CatalogFile.h"
#include "CatalogPersistence.h"
#include "CoreError.h"
#include "DescriptionPackage.h"
#include "store/CatalogOrder.h"
#include "store/GroveStore.h"
#include "LibraryFile.h"
#include "LibraryState.h"
#include "store/Panels.h"
#include "ScanResult.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using StoreAction = std::function<void(GroveStore&)>;
// Qt Test keeps the values of data columns in a QVariant, so the project's own types need a
// metatype before they can be a column. Here that covers navigations, list orders, whole actions
// on a store and optional folder lists.
Q_DECLARE_METATYPE(GroveNavigation)
Q_DECLARE_METATYPE(CatalogOrder)
Q_DECLARE_METATYPE(StoreAction)
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

// Whether the calling thread runs below the program's normal priority.
bool currentThreadYields() {
#if defined(Q_OS_LINUX)
    // On Linux each thread has its own nice value, and a higher number means less priority: a
    // worker at 10 beside a main thread at 0 gives 10 > 0, so it yields. The process id is also
    // the thread id of the main thread, which makes it the reference.
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())) >
           ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
#else
    // On other systems only a QThread set to exactly LowPriority counts; a thread at an even lower
    // level would be reported as not yielding.
    return QThread::currentThread()->priority() == QThread::LowPriority;
#endif
}

// These texts are written out instead of being taken from the store, so that a changed message
// fails the tests that compare it.
const QString loadingManual = u"正在读取本地手册…"_s;
const QString noManual = u"本机未找到该命令的手册。"_s;
const QString mergeNotice = u"说明库已合并。同名说明以导入内容为准；收藏和分组保持不变。"_s;
// A fixed id, because sampleLibrary() is built anew for each comparison; with a random id two
// sample libraries would never be equal.
const QUuid networkGroup(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s);

CommandRecord record(const QString& name, const QString& path, CommandCategory category) {
    // An empty path describes a shell builtin: no paths and isBuiltin set. Any other path becomes
    // the only entry of the list.
    return CommandRecord{.name = name,
                         .paths = path.isEmpty() ? QStringList() : QStringList{path},
                         .summary = u"示例说明"_s,
                         .category = category,
                         .summarySource = SummarySource::library,
                         .manualPath = std::nullopt,
                         .isBuiltin = path.isEmpty()};
}

// Sources: zsh ssh awk git are "系统命令", curl is "Homebrew / 本地", GetFileInfo is "用户工具".
QList<CommandRecord> sampleCatalog() {
    // Listed in name order with upper case before lower case, as a scan delivers it. Two commands
    // share the network category and the media category stays empty, which the count and selection
    // tests rely on.
    return {record(u"GetFileInfo"_s, u"/Users/me/bin/GetFileInfo"_s, CommandCategory::files),
            record(u"awk"_s, u"/usr/bin/awk"_s, CommandCategory::text),
            record(u"curl"_s, u"/usr/local/homebrew/bin/curl"_s, CommandCategory::network),
            record(u"git"_s, u"/usr/bin/git"_s, CommandCategory::development),
            record(u"ssh"_s, u"/usr/bin/ssh"_s, CommandCategory::network),
            record(u"zsh"_s, u"/bin/zsh"_s, CommandCategory::shell)};
}

ScanResult scanOf(const QList<CommandRecord>& commands, qint64 directoryCount = 42, double elapsed = 1.366) {
    ScanResult result;
    result.commands = commands;
    result.directoryCount = directoryCount;
    result.elapsed = elapsed;
    result.scannedAt = QDateTime::currentDateTimeUtc();
    return result;
}

// Favorites git and ssh plus one name the catalog lacks; a group of curl, ssh and a missing name.
LibraryState sampleLibrary() {
    LibraryState library;
    library.favorites = {u"git"_s, u"ssh"_s, u"gone"_s};
    library.groups = {CommandGroup{networkGroup, u"网络排查"_s, {u"curl"_s, u"ssh"_s, u"missing"_s}}};
    return library;
}

// Keeps the order of the records, so comparing two results checks the sorting as well as the
// content.
QStringList names(const QList<CommandRecord>& records) {
    QStringList result;
    for (const CommandRecord& record : records)
        result.append(record.name);
    return result;
}

// The command names of a catalog file; none while it is missing or unreadable.
QStringList cachedNames(const QString& path) {
    // Turns a failed load into an empty list, which lets QTRY_COMPARE poll the cache file while
    // the store is still writing it in the background. Failures other than CoreError are passed
    // on.
    try {
        return names(CatalogPersistence::load<ScanResult>(path).commands);
    } catch (const CoreError&) {
        return {};
    }
}

// Also used for folders that do not exist yet, such as the data folder before the store starts, so
// it counts on writeAtomically to create them.
void writeFile(const QString& path, const QByteArray& bytes) {
    CatalogPersistence::writeAtomically(path, bytes);
}

// The message a failing call throws, for comparing the store's texts exactly.
QString failureOf(const std::function<void()>& call) {
    // Runs the call and returns the text of what it throws. A call that succeeds gives a marker
    // text instead of an empty string, so a missing failure cannot be mistaken for an empty
    // message.
    try {
        call();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return u"(no failure)"_s;
}

// Valid package JSON of exactly `size` bytes, padded in an ignored key.
QByteArray paddedPackage(qsizetype size) {
    // Head and tail take 34 and 2 bytes, so a size of 5,000,001 is filled with 4,999,965 letters.
    // The size must be at least 36, or the count of fill bytes turns negative.
    const QByteArray head = R"({"version":1,"commands":{},"pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Builds a description package from name and entry pairs. The version can be set so that a test
// can offer one the import refuses.
QByteArray package(const QJsonObject& commands, int version = 1) {
    return QJsonDocument(QJsonObject{{u"version"_s, version}, {u"commands"_s, commands}}).toJson();
}

// The machine as the store sees it: a scripted default directory list, a scan that reports three
// directories and returns a prepared result (held until released or stopped when asked), and a
// manual renderer that holds pages under "/slow/" until released. Shared with the worker threads,
// which note whether they ran below the program's priority.
class FakeMachine {
public:
    FakeMachine() : m_state(std::make_shared<State>()) {}

    // Each hook captures the shared state by value, so a worker still inside a hook keeps it alive
    // even after this object is gone. The hooks replace what would touch the real machine; the
    // other parts of the environment keep their defaults.
    GroveStore::Environment environment(std::chrono::milliseconds searchDelay) const {
        GroveStore::Environment environment;
        environment.searchDelay = searchDelay;
        environment.defaultDirectories = [state = m_state] {
            QMutexLocker lock(&state->mutex);
            return state->defaults;
        };
        // Records the request and copies the prepared result, then reports progress three times
        // and, when held, waits. Result and hold flag are read once at the start, so changing them
        // later affects only the scans that follow.
        environment.scan = [state = m_state](const QStringList& directories, bool, const ScanLimits&,
                                             const CommandScanner::Progress& progress, std::stop_token stop) {
            ScanResult result;
            bool hold = false;
            {
                // The lock covers just the notes and the copy. Holding it during the progress
                // calls or the wait would block the test thread as soon as it asked for
                // scanCount().
                QMutexLocker lock(&state->mutex);
                state->scans.append(directories);
                state->scanYields = currentThreadYields();
                result = state->result;
                hold = state->hold;
            }
            for (qsizetype position = 1; position <= 3; ++position)
                progress(position, 3);
            // Waits in steps of 5 ms, so a stop request is noticed soon even though nobody
            // releases the semaphore. A release given while no scan is held stays in the semaphore
            // and lets the next held scan through.
            while (hold && !state->releaseScan.tryAcquire(1, 5)) {
                if (stop.stop_requested()) {
                    state->sawStop = true;
                    // A stopped scan returns a catalog with one recognisable command. The store
                    // has to drop it, and "partial" turning up in a list would show that it did
                    // not.
                    return scanOf({record(u"partial"_s, u"/bin/partial"_s, CommandCategory::other)});
                }
            }
            return result;
        };
        // Reads the real file below the given root, so damaged and missing caches behave as they
        // do in the program; the hook adds only the note about thread priority.
        environment.loadCatalog = [state = m_state](const QString& root) {
            {
                QMutexLocker lock(&state->mutex);
                state->loadYields = currentThreadYields();
            }
            return CatalogFile(root).load();
        };
        // Ignores the stop token. A page under "/slow/" blocks its worker until released, so a
        // test has to call releaseManual() once for each slow reading before the store is
        // destroyed.
        environment.renderManual = [state = m_state](const QString& path, std::stop_token) {
            {
                QMutexLocker lock(&state->mutex);
                state->manualYields = currentThreadYields();
            }
            if (path.startsWith(u"/slow/"_s))
                state->releaseManual.acquire();
            // Counted after the wait, so the number tells how many readings have finished, not how
            // many were started.
            ++state->manualsRendered;
            return u"手册 "_s + path;
        };
        return environment;
    }

    void setDefaults(const QStringList& defaults) {
        QMutexLocker lock(&m_state->mutex);
        m_state->defaults = defaults;
    }
    // The scan hook copies the result when it begins, so this changes only scans that start
    // afterwards.
    void setResult(const ScanResult& result) {
        QMutexLocker lock(&m_state->mutex);
        m_state->result = result;
    }
    // Does not touch a scan that is already waiting: hold(false) applies to the next one, and the
    // current one still needs releaseScan() or a stop.
    void hold(bool hold) {
        QMutexLocker lock(&m_state->mutex);
        m_state->hold = hold;
    }
    void releaseScan() { m_state->releaseScan.release(); }
    void releaseManual() { m_state->releaseManual.release(); }

    // Counts scans that have started, whether or not they have finished; settle() therefore asks
    // the store as well.
    qsizetype scanCount() const {
        QMutexLocker lock(&m_state->mutex);
        return m_state->scans.size();
    }
    // An empty list stands for no scan so far.
    QStringList lastDirectories() const {
        QMutexLocker lock(&m_state->mutex);
        return m_state->scans.isEmpty() ? QStringList() : m_state->scans.constLast();
    }
    bool sawStop() const { return m_state->sawStop; }
    // Whether the scan, the start-up load and the manual reading all ran below the interface thread.
    bool backgroundYielded() const {
        // Each flag starts out false and is set when its hook runs, so true also proves that all
        // three kinds of work took place.
        QMutexLocker lock(&m_state->mutex);
        return m_state->scanYields && m_state->loadYields && m_state->manualYields;
    }
    int manualsRendered() const { return m_state->manualsRendered; }

private:
    // The mutex guards the plain fields, which the test thread and the workers both use. The
    // semaphores and atomics are thread-safe by themselves and are used without it.
    struct State {
        mutable QMutex mutex;
        QStringList defaults{u"/usr/bin"_s, u"/bin"_s};
        ScanResult result = scanOf(sampleCatalog());
        bool hold = false;
        QList<QStringList> scans;
        bool scanYields = false;
        bool loadYields = false;
        bool manualYields = false;
        // Semaphores instead of a flag, because a release can then come before the wait and is not
        // lost.
        QSemaphore releaseScan;
        QSemaphore releaseManual;
        std::atomic<bool> sawStop = false;
        std::atomic<int> manualsRendered = 0;
    };
    std::shared_ptr<State> m_state;
};

// Answers every dialog with what the test scripted, and remembers what was asked.
class ScriptedPanels : public Panels {
public:
    // No value stands for a dialog the user cancelled, which is also the state of a fixture that
    // scripts nothing.
    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QStringList> foldersAnswer;
    // One entry for each dialog shown: the title alone, or the title and the second argument
    // joined by " | ". Comparing the whole list also shows that no further dialog was opened.
    QStringList asked;

    std::optional<QString> openJsonFile(const QString& title) override {
        asked.append(title);
        return openAnswer;
    }
    std::optional<QString> saveJsonFile(const QString& title, const QString& proposedName) override {
        asked.append(title + u" | "_s + proposedName);
        return saveAnswer;
    }
    std::optional<QStringList> chooseFolders(const QString& title, const QString& confirmButton) override {
        asked.append(title + u" | "_s + confirmButton);
        return foldersAnswer;
    }
};

// A store over a fresh data folder (not created yet) with a scripted machine and scripted panels.
struct Fixture {
    // Declared first because root is computed from it, and members are initialised in the order of
    // their declaration.
    QTemporaryDir dir;
    // A folder below the temporary one that does not exist at first, so that a store also has to
    // cope with its first run.
    QString root = dir.filePath(u"data"_s);
    FakeMachine machine;
    ScriptedPanels panels;
    std::unique_ptr<GroveStore> store; // last: destroyed before what it uses

    // Reads root and the machine's settings at the time of the call, so files, results and a
    // changed root have to be in place before it. A delay of 1h makes any list that waits for the
    // typing pause miss the timeout of listLanded().
    GroveStore& start(std::chrono::milliseconds searchDelay = 120ms) {
        store = std::make_unique<GroveStore>(&panels, root, machine.environment(searchDelay));
        return *store;
    }
    QString file(const QString& name) const { return root + u'/' + name; }
    // Reads the file and not the store, so comparing it with store->library() proves that a change
    // was really saved.
    LibraryState savedLibrary() const { return CatalogPersistence::load<LibraryState>(file(u"library.json"_s)); }

    // Until scan number `scans` has completed and the visible list has landed.
    bool settle(qsizetype scans = 1) {
        // The number is the total since the start of the fixture, not the scans still to come:
        // after one rescan it is 2. Asking for the count keeps the wait from ending in the moment
        // before the first scan begins. Returns false after 10 seconds, so callers wrap it in
        // QVERIFY.
        return QTest::qWaitFor(
            [&] { return machine.scanCount() >= scans && !store->scanning() && !store->filtering(); }, 10'000);
    }
    // Waits for the list alone, for changes that start no scan.
    bool listLanded() {
        return QTest::qWaitFor([&] { return !store->filtering(); }, 10'000);
    }
};

} // namespace

class StoreTest : public QObject {
    Q_OBJECT

private slots:
    // -- Start-up and scan cycle

    void startsEmptyWithoutUsableCache_data() {
        QTest::addColumn<QByteArray>("catalogFile");
        QTest::addColumn<QString>("notice");
        QTest::newRow("first run, no data folder") << QByteArray() << QString();
        // A JSON text cut off in the middle, as a damaged file may look; it cannot be parsed at
        // all.
        const QByteArray corrupt = R"({"commands": [)";
        QTest::newRow("corrupt catalog.json") << corrupt << u"命令索引已损坏，正在重新扫描，原文件将另存保留："_s;
    }
    // With no usable cache the store begins with an empty catalog and fills it from the first
    // scan. Only a damaged cache is worth a message, and both cases end with a fresh cache file.
    void startsEmptyWithoutUsableCache() {
        QFETCH(QByteArray, catalogFile);
        QFETCH(QString, notice);
        Fixture f;
        QString reason;
        if (!catalogFile.isEmpty()) {
            writeFile(f.file(u"catalog.json"_s), catalogFile);
            // The same load the store will do is run here first, because its message holds parser
            // details and the path, which differ from run to run.
            reason = failureOf([&] { CatalogFile(f.root).load(); });
        }
        // Keeps the first scan waiting, so the state before any result can be checked without a
        // race.
        f.machine.hold(true);
        GroveStore& store = f.start();

        QTRY_COMPARE(f.machine.scanCount(), 1);
        QVERIFY(store.scanning());
        QCOMPARE(store.library(), LibraryState());
        // A damaged catalog is said to be rebuilt, naming the file; a missing one is not worth a word.
        QCOMPARE(store.error(), notice.isEmpty() ? std::nullopt : std::optional(notice + reason));
        QVERIFY(reason.contains(f.file(u"catalog.json"_s)) || notice.isEmpty());
        QVERIFY(store.commands().isEmpty());
        QVERIFY(!store.scan());

        f.machine.releaseScan();
        QVERIFY(f.settle());
        QCOMPARE(names(store.commands()), names(sampleCatalog()));
        QCOMPARE(store.results().size(), sampleCatalog().size());
        // The cache is written in the background after the scan is applied, so the file may appear
        // a little later than the list.
        QTRY_COMPARE(cachedNames(f.file(u"catalog.json"_s)), names(sampleCatalog()));
        // The damaged file is kept aside, as a damaged library is.
        QCOMPARE(fileBytes(f.file(u"catalog.damaged.json"_s)), catalogFile);
    }

    // The library file is shared with other programs. The store has to notice a file replaced from
    // outside, and its own saves have to build on the newest file instead of writing back an older
    // copy from memory.
    void libraryWrittenByAnotherProgramIsTakenIn() {
        Fixture f;
        GroveStore& store = f.start();
        QVERIFY(f.settle());
        // Creates the file, so that the import below starts from what the store has saved.
        store.toggleFavorite(u"git"_s);

        // The terminal's import replaces the file while the window is open.
        LibraryState imported = f.savedLibrary();
        imported.notes.insert(u"jq"_s, u"整理 JSON"_s);
        CatalogPersistence::save(imported, f.file(u"library.json"_s));
        QTRY_COMPARE(store.library().notes.value(u"jq"_s), u"整理 JSON"_s);

        // The window's next change keeps what was imported.
        store.toggleFavorite(u"ls"_s);
        LibraryState saved = f.savedLibrary();
        QCOMPARE(saved.notes.value(u"jq"_s), u"整理 JSON"_s);
        QCOMPARE(saved.favorites, (QSet<QString>{u"git"_s, u"ls"_s}));

        // Also when the other program saves just before the change, before the window heard of it:
        // the change is made to the newest file.
        LibraryFile(f.root).update([](LibraryState& library) { library.notes.insert(u"rg"_s, u"搜索文本"_s); });
        // No waiting here on purpose: the store has not yet been told of the change just made, and
        // "rg" would be lost if it saved its own copy.
        store.toggleFavorite(u"ssh"_s);
        saved = f.savedLibrary();
        QCOMPARE(saved.notes.value(u"rg"_s), u"搜索文本"_s);
        QCOMPARE(saved.favorites, (QSet<QString>{u"git"_s, u"ls"_s, u"ssh"_s}));
        QCOMPARE(store.library(), saved);
    }

    void corruptLibraryIsReportedAndKept_data() {
        QTest::addColumn<QByteArray>("libraryFile");
        QTest::addColumn<bool>("earlierCopy");
        QTest::addColumn<QString>("copyName");
        QTest::newRow("not JSON") << QByteArray("{ favorites") << false << u"library.damaged.json"_s;
        // Well-formed JSON with a category the library does not know. The favorite beside it is
        // valid, but the file is refused as a whole, so the store starts with an empty library.
        QTest::newRow("unknown category, an earlier copy kept")
            << QByteArray(R"({"favorites":["git"],"categories":{"jq":"Files"}})") << true
            << u"library.damaged-2.json"_s;
    }
    void corruptLibraryIsReportedAndKept() {
        QFETCH(QByteArray, libraryFile);
        QFETCH(bool, earlierCopy);
        QFETCH(QString, copyName);
        Fixture f;
        const QString path = f.file(u"library.json"_s);
        writeFile(path, libraryFile);
        if (earlierCopy)
            writeFile(f.file(u"library.damaged.json"_s), "an earlier damaged library");
        // Taken before the store starts, because the first save replaces the damaged file and its
        // message could no longer be produced.
        const QString reason = failureOf([&] { LibraryFile(f.root).load(); });
        QVERIFY(reason.contains(path));

        GroveStore& store = f.start();
        QCOMPARE(store.error(), u"分组数据读取失败，原文件已保留："_s + reason);
        QCOMPARE(store.library(), LibraryState());
        QVERIFY(f.settle());
        // Starting and scanning must not write the library; only a change by the user does.
        QCOMPARE(fileBytes(path), libraryFile);

        // The first save keeps a copy of the damaged file beside the new library; later saves add none.
        store.toggleFavorite(u"git"_s);
        store.toggleFavorite(u"ssh"_s);
        // From the second save on, the file is the store's own and healthy, so no further copy is
        // made.
        QCOMPARE(f.savedLibrary(), store.library());
        QCOMPARE(fileBytes(f.file(copyName)), libraryFile);
        // The numbered copy comes first in the sorted listing because "-" sorts before ".".
        // Comparing all names also shows that the earlier copy was not overwritten and no third
        // one was added.
        const QStringList expectedFiles =
            earlierCopy ? QStringList{u"library.damaged-2.json"_s, u"library.damaged.json"_s, u"library.json"_s}
                        : QStringList{u"library.damaged.json"_s, u"library.json"_s};
        QCOMPARE(QDir(f.root).entryList({u"library*"_s}, QDir::Files, QDir::Name), expectedFiles);
    }

    void cachedCatalogShowsBeforeTheScan() {
        Fixture f;
        // One builtin and 7 directories, so neither the names nor the count can be confused with
        // the scan result of six commands and 42 directories.
        const ScanResult cached = scanOf({record(u"cd"_s, {}, CommandCategory::shell)}, 7, 0.5);
        CatalogPersistence::save(cached, f.file(u"catalog.json"_s));
        f.machine.hold(true);
        GroveStore& store = f.start();

        // The scan is held, so what appears here can come only from the cache.
        QTRY_COMPARE(names(store.results()), QStringList{u"cd"_s});
        QVERIFY(store.scanning());
        QCOMPARE(names(store.commands()), QStringList{u"cd"_s});
        QCOMPARE(store.scan()->directoryCount, 7);

        store.rescan(); // a scan runs: ignored
        f.machine.releaseScan();
        QVERIFY(f.settle());
        // The rescan requested during the first scan was dropped, not queued; a queued one would
        // make this 2.
        QCOMPARE(f.machine.scanCount(), 1);
        QCOMPARE(names(store.commands()), names(sampleCatalog()));
        QCOMPARE(store.scan()->directoryCount, 42);
        QTRY_COMPARE(cachedNames(f.file(u"catalog.json"_s)), names(sampleCatalog()));

        f.machine.hold(false);
        // The first call starts a scan and the second finds it running. The total of 2 scans is
        // therefore the start-up scan and one more.
        store.rescan();
        store.rescan();
        QVERIFY(f.settle(2));
        QCOMPARE(f.machine.scanCount(), 2);
    }

    // A long first list shows its first screen before the rest is sorted: the count is the whole
    // list's from the first moment, the selection is its first row, and the whole list follows.
    void longCachedListShowsItsFirstScreenFirst() {
        Fixture f;
        QList<CommandRecord> many;
        // Numbers padded to four digits make name order equal to numeric order, so the position of
        // each tool in the list is known in advance.
        for (int i = 0; i < 1000; ++i)
            many.append(record(u"tool-%1"_s.arg(i, 4, 10, QChar(u'0')), {}, CommandCategory::other));
        many.append(record(u"ls"_s, {}, CommandCategory::files)); // on the everyday list, so listed first
        CatalogPersistence::save(scanOf(many, 1, 0.1), f.file(u"catalog.json"_s));
        f.machine.hold(true);
        // Filled on each change of the list with the count the store reports, including the time
        // when only the first screen is there.
        QList<qsizetype> counts;
        GroveStore& store = f.start();
        connect(&store, &GroveStore::resultsChanged, this, [&] { counts.append(store.matchedCount()); });
        // The first screen was worked out with the load: it is listed as the catalog arrives, before
        // the window's first paint, not after a sort in the background.
        std::optional<QList<CommandRecord>> listedWithCatalog;
        // Keeps the rows as they are at the first report of category counts, which comes with the
        // catalog. Later reports are ignored, since the full list has replaced the first screen by
        // then.
        connect(&store, &GroveStore::categoryCountsChanged, this, [&] {
            if (!listedWithCatalog)
                listedWithCatalog = store.results();
        });

        QTRY_VERIFY(listedWithCatalog);
        QCOMPARE(listedWithCatalog->size(), 200);
        QCOMPARE(listedWithCatalog->constFirst().name, u"ls"_s);
        // The first screen holds 200 rows: "ls" and then 199 tools numbered from 0000, which ends
        // at tool-0198.
        QCOMPARE(listedWithCatalog->constLast().name, u"tool-0198"_s);
        QTRY_COMPARE(store.results().size(), many.size());
        QVERIFY(!counts.isEmpty());
        // All recorded counts have to be 1001, the 1000 tools and "ls"; a count of 200 would mean
        // that the first screen was reported as the whole list.
        QCOMPARE(counts, QList<qsizetype>(counts.size(), many.size()));
        QCOMPARE(store.results().constFirst().name, u"ls"_s);
        QCOMPARE(store.selection(), std::optional(u"ls"_s));
        QCOMPARE(store.results().constLast().name, u"tool-0999"_s);
        f.machine.releaseScan();
        QVERIFY(f.settle());
    }

    // A window about to be painted takes the cache in at once (a damaged one says so at once); the
    // first scan waits for its first paint, or a second at most when no paint comes.
    void windowAwaitingTheCacheHoldsTheRestForItsFirstPaint_data() {
        QTest::addColumn<bool>("painted");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("painted") << true << false;
        QTest::newRow("never painted") << false << false;
        QTest::newRow("damaged cache") << true << true;
    }
    void windowAwaitingTheCacheHoldsTheRestForItsFirstPaint() {
        QFETCH(bool, painted);
        QFETCH(bool, damaged);
        Fixture f;
        if (damaged) {
            writeFile(f.file(u"catalog.json"_s), "{ commands");
        } else {
            CatalogPersistence::save(scanOf(sampleCatalog(), 7), f.file(u"catalog.json"_s));
        }
        GroveStore& store = f.start();
        // Blocks until the cache is in or the time is over. The 10 seconds are only an upper
        // limit, and the catalog can be read directly afterwards without running the event loop.
        store.awaitCachedCatalog(10s);
        QVERIFY(!store.startingUp());
        if (damaged) {
            QVERIFY(store.commands().isEmpty());
            QVERIFY(store.error() && store.error()->startsWith(u"命令索引已损坏"_s));
        } else {
            QCOMPARE(names(store.commands()), names(sampleCatalog()));
            QCOMPARE(store.results().size(), sampleCatalog().size());
        }
        QVERIFY(store.scanning());

        QTest::qWait(100);
        // The store already reports that it is scanning, while the machine has not been asked: the
        // scan is being held back for the paint.
        QCOMPARE(f.machine.scanCount(), 0);
        // Started after the wait of 100 ms, so about 900 ms of the one-second limit are left when
        // no paint comes.
        QElapsedTimer held;
        held.start();
        if (painted)
            store.windowPainted();
        QTRY_COMPARE(f.machine.scanCount(), 1);
        // The bound of 800 ms lies between the two cases: a paint lets the scan go almost at once,
        // and without one the remaining 900 ms or so have to pass.
        QVERIFY(painted ? held.elapsed() < 800 : held.elapsed() >= 800);
        QVERIFY(f.settle());

        store.awaitCachedCatalog(10s); // once taken in, it returns at once
        QCOMPARE(f.machine.scanCount(), 1);
    }

    // A read begun before the store is taken over by the store of the same folder; a store of
    // another folder reads its own; a store gone before the read ends is not told.
    void earlyReadIsTakenOverByTheStoreOfItsFolder() {
        Fixture f;
        CatalogPersistence::save(scanOf(sampleCatalog(), 7), f.file(u"catalog.json"_s));
        // Shared pointers, because the read runs on another thread and may still use the counter
        // and the semaphore after a store is gone.
        auto loads = std::make_shared<std::atomic<int>>(0);
        auto release = std::make_shared<QSemaphore>();
        GroveStore::Environment environment = f.machine.environment(120ms);
        environment.loadCatalog = [loads, release](const QString& root) {
            // Waits before it counts, so the counter grows only for reads the test has let
            // through.
            release->acquire();
            ++*loads;
            return CatalogFile(root).load();
        };

        // The read begins here and its handle goes to the store inside the environment. The store
        // has to recognise that the folder is its own and wait for this read.
        environment.startupRead = GroveStore::readEarly(f.root, environment);
        f.store = std::make_unique<GroveStore>(&f.panels, f.root, environment);
        release->release();
        QTRY_COMPARE(names(f.store->commands()), names(sampleCatalog()));
        // A single load proves the takeover; a store that had read for itself would make it 2.
        QCOMPARE(loads->load(), 1);
        QVERIFY(f.settle());
        f.store.reset();

        QTemporaryDir elsewhere;
        // The early read belongs to another folder, so the store cannot use it and starts its own.
        // Two reads are waiting, which is why two releases follow.
        environment.startupRead = GroveStore::readEarly(elsewhere.path(), environment);
        f.store = std::make_unique<GroveStore>(&f.panels, f.root, environment);
        release->release(2);
        QTRY_COMPARE(names(f.store->commands()), names(sampleCatalog()));
        // One load from the first part plus the early read and the store's own read make 3. The
        // order of the last two is open, hence the polling.
        QTRY_COMPARE(loads->load(), 3);
        QVERIFY(f.settle());

        // The store goes while its read waits; the read ends later with nobody to tell.
        environment.startupRead = GroveStore::readEarly(f.root, environment);
        f.store = std::make_unique<GroveStore>(&f.panels, f.root, environment);
        // The read is still blocked at this point and is released only on the next line. A
        // destructor that waited for it would never return.
        f.store.reset();
        release->release();
        environment.startupRead.reset(); // waits for the read
        QCOMPARE(loads->load(), 4);
    }

    // A scan can finish before the cache is read. The older cache must not replace the newer
    // result when it arrives at last.
    void cacheArrivingAfterAScanIsDropped() {
        Fixture f;
        // The cache loader waits until the test lets it return the cached catalog.
        auto release = std::make_shared<QSemaphore>();
        GroveStore::Environment environment = f.machine.environment(120ms);
        environment.loadCatalog = [release](const QString&) {
            release->acquire();
            return scanOf({record(u"cd"_s, {}, CommandCategory::shell)}, 7);
        };
        f.store = std::make_unique<GroveStore>(&f.panels, f.root, environment);
        GroveStore& store = *f.store;
        store.rescan(); // the user rescans while the cache still loads
        // The completion text shows that the scan the user asked for has been applied while the
        // cache loader is still waiting.
        QTRY_COMPARE(store.progress(), u"42 个目录 · 1.37 秒"_s);

        // Set only now, so the first scan runs through and the second is held; its result would
        // otherwise hide whether the cache had been taken in.
        f.machine.hold(true);
        release->release();
        QTRY_COMPARE(f.machine.scanCount(), 2); // the start-up rescan follows the loaded cache

        // The late cache holds "cd" and 7 directories. The sample names and 42 show that it was
        // dropped.
        QCOMPARE(names(store.commands()), names(sampleCatalog()));
        QCOMPARE(store.scan()->directoryCount, 42);
        f.machine.releaseScan();
        QVERIFY(f.settle(2));
    }

    // Only the program's own temporary files are removed: a backup the user made beside the data
    // files stays.
    void startUpRemovesLeftoversOfInterruptedSaves() {
        Fixture f;
        CatalogPersistence::save(sampleLibrary(), f.file(u"library.json"_s));
        // The name is built by the same function the saves use, so the leftover looks exactly like
        // one of the program's own.
        writeFile(f.file(CatalogPersistence::temporaryName(u"library.json"_s, u"Qx7mZp"_s)),
                  "a complete copy the rename never reached");
        writeFile(f.file(CatalogPersistence::temporaryName(u"catalog.json"_s, u"a1B2c3"_s)), "{");
        // Names that resemble the temporary ones, two of them even with the same random part, but
        // not in the form temporaryName() gives. A clean-up that matched too loosely would delete
        // them.
        const QStringList usersOwn{u"library.json.backup"_s, u"library.json.Qx7mZp"_s, u"catalog.json.a1B2c3"_s};
        for (const QString& name : usersOwn)
            writeFile(f.file(name), "the user's own");
        GroveStore& store = f.start();
        QCOMPARE(store.library(), sampleLibrary());
        // Hidden files are listed too, so that a leftover whose name begins with a dot cannot go
        // unnoticed. This is read before settle(), and the expected list does not contain a
        // catalog.json yet.
        QCOMPARE(QDir(f.root).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{u".toolgrove.lock"_s, u"catalog.json.a1B2c3"_s, u"library.json"_s,
                              u"library.json.Qx7mZp"_s, u"library.json.backup"_s}));
        QVERIFY(f.settle());
    }

    // A library file that is not a file at all is reported at once: a pipe would otherwise hold the
    // start-up forever. Should the store wait, a writer comes after a generous delay and the test
    // fails.
    void libraryThatIsNotAFileIsReported_data() {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a pipe") << true << u"不是普通文件（例如管道、套接字或设备）"_s;
        QTest::newRow("a folder") << false << u"这是一个文件夹，不是文件"_s;
    }
    void libraryThatIsNotAFileIsReported() {
        QFETCH(bool, pipe);
        QFETCH(QString, reason);
        Fixture f;
        const QString path = f.file(u"library.json"_s);
        // For the folder case the directory is created at the very path of the library file; for
        // the pipe only its parent is needed, since mkfifo() creates the entry itself.
        QVERIFY(QDir().mkpath(pipe ? f.root : path));
        std::atomic<bool> released = false;
        std::optional<std::jthread> writer;
        if (pipe) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // Waits up to 100 times 100 ms, about 10 seconds, and ends early once stop is
            // requested. The semaphore is never released and serves as a sleep in short steps.
            writer.emplace([&](std::stop_token stop) {
                QSemaphore never;
                for (int i = 0; i < 100 && !stop.stop_requested(); ++i)
                    never.tryAcquire(1, 100);
                if (stop.stop_requested())
                    return;
                released = true;
                // Opening the pipe for writing frees a reader that is stuck in its own open, and
                // closing it gives that reader the end of the file. With O_NONBLOCK the call fails
                // at once when there is no reader, so this thread cannot hang either.
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
        }
        GroveStore& store = f.start();
        if (writer) {
            // The thread is joined before the flag is read, so its last write, if there was one,
            // is visible. A store that did not wait leaves the flag false.
            writer->request_stop();
            writer->join();
        }
        QVERIFY(!released);
        QCOMPARE(store.error(), u"分组数据读取失败，原文件已保留：无法读取文件 “%1”：%2。"_s.arg(path, reason));
        QVERIFY(f.settle());

        // A save refuses it as well: what is not a regular file is never replaced, and no copy is kept.
        store.clearError();
        store.toggleFavorite(u"git"_s);
        QCOMPARE(store.error(), u"个人数据保存失败：无法写入文件 “%1”：%2。"_s.arg(path, reason));
        QVERIFY(store.library().favorites.contains(u"git"_s)); // kept in memory
        // QDir::System is needed for the pipe, which is neither a file nor a folder to QDir. The
        // single name shows that no damaged copy was put beside it.
        QCOMPARE(QDir(f.root).entryList({u"library*"_s}, QDir::AllEntries | QDir::System),
                 QStringList{u"library.json"_s});
        QCOMPARE(QFileInfo(path).isDir(), !pipe);
    }

    // Two scans finish shortly after one another, and the older catalog takes much longer to
    // write. The cache on disk has to end up with the newer one.
    void cacheFollowsTheLatestScan() {
        Fixture f;
        QList<CommandRecord> large; // slow to write
        for (int i = 0; i < 20'000; ++i)
            large.append(record(u"tool%1"_s.arg(i), u"/usr/bin/tool%1"_s.arg(i), CommandCategory::other));
        f.machine.setResult(scanOf(large));
        GroveStore& store = f.start();
        // A rescan as soon as the large catalog is applied, with a small one as its result.
        connect(&store, &GroveStore::scanningChanged, this, [&] {
            // The rescan itself ends with another scanningChanged, so the check for scan number 1
            // keeps this from starting scans without end.
            if (!store.scanning() && f.machine.scanCount() == 1) {
                f.machine.setResult(scanOf(sampleCatalog()));
                store.rescan();
            }
        });
        QVERIFY(f.settle(2));
        f.store.reset(); // lets every cache write end
        QCOMPARE(cachedNames(f.file(u"catalog.json"_s)), names(sampleCatalog()));
    }

    // Collects each progress text in the order it is signalled. The scan begins only once the
    // event loop runs, so connecting after start() misses nothing, and the text read before
    // settle() is still the initial one.
    void progressIsReportedInOrderBeforeCompletion() {
        Fixture f;
        QStringList texts;
        GroveStore& store = f.start();
        connect(&store, &GroveStore::progressChanged, this, [&] { texts.append(store.progress()); });
        QCOMPARE(store.progress(), u"准备扫描本地命令…"_s);
        QVERIFY(f.settle());
        // The middle texts come from the three reports of the fake scan. The last is formed from
        // 42 directories and 1.366 seconds rounded to two places.
        QCOMPARE(texts, (QStringList{u"正在枚举命令目录…"_s, u"扫描目录 1 / 3"_s, u"扫描目录 2 / 3"_s,
                                     u"扫描目录 3 / 3"_s, u"42 个目录 · 1.37 秒"_s}));
        QCOMPARE(f.machine.lastDirectories(), (QStringList{u"/usr/bin"_s, u"/bin"_s}));
    }

    void stopKeepsThePreviousCatalog() {
        Fixture f;
        const QString catalogPath = f.file(u"catalog.json"_s);
        CatalogPersistence::save(scanOf({record(u"cd"_s, {}, CommandCategory::shell)}, 7), catalogPath);
        // Kept as raw bytes, so that even a rewrite with the same commands but another time stamp
        // would be noticed.
        const QByteArray cachedBytes = fileBytes(catalogPath);
        f.machine.hold(true);
        GroveStore& store = f.start();
        QStringList texts;
        connect(&store, &GroveStore::progressChanged, this, [&] { texts.append(store.progress()); });
        // Once the third report has arrived, the fake scan is past its progress calls and waits,
        // so no further progress can mix with the texts of the stop.
        QTRY_COMPARE(store.progress(), u"扫描目录 3 / 3"_s);
        QTRY_COMPARE(names(store.results()), QStringList{u"cd"_s});

        texts.clear();
        store.stopScan();
        QCOMPARE(store.progress(), u"正在停止扫描…"_s);
        QTRY_VERIFY(!store.scanning());
        QVERIFY(f.machine.sawStop());
        // Exactly two texts follow: the acknowledgement at once and the result when the worker has
        // returned. A completion text for the dropped scan would be a third.
        QCOMPARE(texts, (QStringList{u"正在停止扫描…"_s, u"已停止扫描，保留上次索引。"_s}));
        // The fake scan returned "partial" when it was stopped; catalog and list still have to
        // show the cached "cd".
        QCOMPARE(names(store.commands()), QStringList{u"cd"_s});
        QCOMPARE(names(store.results()), QStringList{u"cd"_s});
        QCOMPARE(store.scan()->directoryCount, 7);
        QTest::qWait(50); // a save of the dropped result would have started by now
        QCOMPARE(fileBytes(catalogPath), cachedBytes);

        store.stopScan(); // no scan runs: nothing happens
        QCOMPARE(store.progress(), u"已停止扫描，保留上次索引。"_s);

        f.machine.hold(false);
        store.rescan();
        QVERIFY(f.settle(2));
        QCOMPARE(names(store.commands()), names(sampleCatalog()));
        QCOMPARE(store.progress(), u"42 个目录 · 1.37 秒"_s);
    }

    // Errors while saving are reported but cost nothing in memory: the scanned catalog and the new
    // favorite stay usable.
    void unwritableDataFolderReportsEverySave() {
        Fixture f;
        // A plain file stands where a folder is needed, so creating the data folder fails whatever
        // rights the tests run with; a write-protected folder would not stop an administrator.
        writeFile(f.dir.filePath(u"blocker"_s), "a file where the data folder's parent should be");
        f.root = f.dir.filePath(u"blocker/data"_s);
        // Both messages name their own file, so each is obtained by running the matching save
        // directly.
        const QString cacheReason =
            failureOf([&] { CatalogPersistence::save(ScanResult(), f.file(u"catalog.json"_s)); });
        const QString libraryReason =
            failureOf([&] { CatalogPersistence::save(LibraryState(), f.file(u"library.json"_s)); });
        GroveStore& store = f.start();

        QVERIFY(f.settle());
        // The cache is saved after the scan is reported as finished, so the error may come after
        // settle() has returned.
        QTRY_COMPARE(store.error(), u"扫描完成，但缓存保存失败："_s + cacheReason);
        QCOMPARE(names(store.commands()), names(sampleCatalog()));
        QCOMPARE(store.progress(), u"42 个目录 · 1.37 秒"_s);

        store.clearError();
        store.toggleFavorite(u"git"_s);
        QCOMPARE(store.error(), u"个人数据保存失败："_s + libraryReason);
        QVERIFY(store.library().favorites.contains(u"git"_s)); // kept in memory
        QCOMPARE(store.favoriteCount(), 1);
    }

    // -- View state

    // The orders as a plain stable sort by (rank, name) gives them, for lists that come in name order
    // (a scan's), the other way round, shuffled, and with names that sort differently in UTF-16; and
    // the first rows alone, as the first screen shows them.
    void ordersAgreeWithAPlainSort_data() {
        QTest::addColumn<CatalogOrder>("order");
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<QStringList>("priorities");
        // Holds a name that is not in the list and one name twice. An unknown name must be
        // skipped, and for "ls" the first position, 1, has to count and not 3.
        const QStringList priorities{u"zsh"_s, u"ls"_s, u"nowhere"_s, u"ls"_s, u"a10"_s};
        for (CatalogOrder order : CatalogOrders::allCases) {
            for (const QString& arrangement : {u"name order"_s, u"reversed"_s, u"shuffled"_s}) {
                for (const QStringList& list : {QStringList(), priorities}) {
                    // Data rows need distinct names, so each is put together from the order, the
                    // arrangement and whether there are priorities.
                    const QString row = rawValue(order) + u", "_s + arrangement + (list.isEmpty() ? u""_s : u", ranked"_s);
                    QTest::newRow(qPrintable(row)) << order << arrangement << list;
                }
            }
        }
    }
    void ordersAgreeWithAPlainSort() {
        QFETCH(CatalogOrder, order);
        QFETCH(QString, arrangement);
        QFETCH(QStringList, priorities);
        // The full-width letter U+FF41 and the emoji sort one way by code point and the other way
        // by UTF-16 unit, because the emoji begins with the surrogate D83D. Mixed case, digits and
        // a combining accent add further places where comparisons may differ.
        QStringList names{u"ls"_s, u"zsh"_s, u"Zed"_s, u"a10"_s, u"a2"_s, u"\uFF41wide"_s, u"😀smile"_s, u"e\u0301cole"_s};
        for (int i = 0; i < 300; ++i)
            names.append(u"tool-%1"_s.arg(i, 3, 10, QChar(u'0')));
        // Starts from true name order, so "reversed" is its exact opposite. The shuffle uses a
        // fixed seed, which makes a failure repeatable.
        std::sort(names.begin(), names.end(), CatalogOrders::nameLess);
        if (arrangement == u"reversed"_s)
            std::reverse(names.begin(), names.end());
        else if (arrangement == u"shuffled"_s)
            std::shuffle(names.begin(), names.end(), std::mt19937(7));
        QList<CommandRecord> records;
        for (const QString& name : names)
            records.append(CommandRecord::make(name, {u"/usr/bin/"_s + name}, std::nullopt, std::nullopt, false));

        QList<CommandRecord> expected = records;
        const auto rank = [&](const CommandRecord& record) {
            // Only the recommended order looks at the priorities. With the five entries above, zsh
            // has rank 0, ls 1 and a10 4, and the other names share rank 5. In the name orders all
            // ranks are equal, so the name alone decides.
            const qsizetype at = order == CatalogOrder::recommended ? priorities.indexOf(record.name) : -1;
            return at < 0 ? priorities.size() : at;
        };
        std::stable_sort(expected.begin(), expected.end(), [&](const CommandRecord& a, const CommandRecord& b) {
            if (rank(a) != rank(b))
                return rank(a) < rank(b);
            // Reverse order swaps the arguments instead of reversing a sorted list.
            return order == CatalogOrder::reverse ? CatalogOrders::nameLess(b.name, a.name)
                                                  : CatalogOrders::nameLess(a.name, b.name);
        });

        QList<CommandRecord> sorted = records;
        CatalogOrders::sort(sorted, order, priorities);
        QCOMPARE(sorted, expected);
        // The first 12 rows have to be the start of the full sort, not merely some 12 good rows.
        QCOMPARE(CatalogOrders::first(records, order, priorities, 12), expected.first(12));
        // Asks for more than the 308 records there are, which has to give the whole sorted list
        // and no error.
        QCOMPARE(CatalogOrders::first(records, order, priorities, 1000), expected);
    }

    void visibleList_data() {
        QTest::addColumn<GroveNavigation>("navigation");
        QTest::addColumn<bool>("everywhere");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("source");
        QTest::addColumn<CatalogOrder>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("title");

        const auto all = GroveNavigation::all();
        const auto favorites = GroveNavigation::favorites();
        const QString anySource = GroveStore::allSources;
        const auto recommended = CatalogOrder::recommended;
        // The recommended order puts curl, git and ssh ahead; the rest follows by name, where
        // upper case comes before lower case and GetFileInfo therefore precedes awk.
        const QStringList everyone{u"curl"_s, u"git"_s, u"ssh"_s, u"GetFileInfo"_s, u"awk"_s, u"zsh"_s};

        QTest::newRow("recommended order")
            << all << true << u""_s << anySource << recommended << everyone << u"全部命令"_s;
        QTest::newRow("name order, upper case first")
            << all << true << u""_s << anySource << CatalogOrder::name
            << QStringList{u"GetFileInfo"_s, u"awk"_s, u"curl"_s, u"git"_s, u"ssh"_s, u"zsh"_s} << u"全部命令"_s;
        QTest::newRow("reverse name order")
            << all << true << u""_s << anySource << CatalogOrder::reverse
            << QStringList{u"zsh"_s, u"ssh"_s, u"git"_s, u"curl"_s, u"awk"_s, u"GetFileInfo"_s} << u"全部命令"_s;
        QTest::newRow("favorites") << favorites << true << u""_s << anySource << recommended
                                   << QStringList{u"git"_s, u"ssh"_s} << u"我的收藏"_s;
        QTest::newRow("query in favorites searches everywhere")
            << favorites << true << u"zsh"_s << anySource << recommended << QStringList{u"zsh"_s} << u"我的收藏"_s;
        // A query of blanks matches every command and, since it counts as a query, the search
        // leaves the favorites and covers the whole catalog.
        QTest::newRow("blank query counts as a query")
            << favorites << true << u" "_s << anySource << recommended << everyone << u"我的收藏"_s;
        QTest::newRow("query inside favorites, missing")
            << favorites << false << u"zsh"_s << anySource << recommended << QStringList() << u"我的收藏"_s;
        QTest::newRow("query inside favorites, found")
            << favorites << false << u"git"_s << anySource << recommended << QStringList{u"git"_s} << u"我的收藏"_s;
        QTest::newRow("category") << GroveNavigation::ofCategory(CommandCategory::network) << true << u""_s << anySource
                                  << recommended << QStringList{u"curl"_s, u"ssh"_s} << u"网络与连接"_s;
        QTest::newRow("group") << GroveNavigation::ofGroup(networkGroup) << true << u""_s << anySource << recommended
                               << QStringList{u"curl"_s, u"ssh"_s} << u"网络排查"_s;
        // The random id belongs to no group, so the list is empty and the title falls back to a
        // general one.
        QTest::newRow("unknown group") << GroveNavigation::ofGroup(QUuid::createUuid()) << true << u""_s << anySource
                                       << recommended << QStringList() << u"自定义分组"_s;
        QTest::newRow("source") << all << true << u""_s << u"系统命令"_s << recommended
                                << QStringList{u"git"_s, u"ssh"_s, u"awk"_s, u"zsh"_s} << u"全部命令"_s;
        QTest::newRow("source no command has")
            << all << true << u""_s << u"不存在"_s << recommended << QStringList() << u"全部命令"_s;
    }
    // Applies one combination of inputs to a settled store and compares the list and its title.
    // The library is saved to disk first, so that the store reads its favorites and group as it
    // would at any start.
    void visibleList() {
        QFETCH(GroveNavigation, navigation);
        QFETCH(bool, everywhere);
        QFETCH(QString, query);
        QFETCH(QString, source);
        QFETCH(CatalogOrder, order);
        QFETCH(QStringList, expected);
        QFETCH(QString, title);

        Fixture f;
        CatalogPersistence::save(sampleLibrary(), f.file(u"library.json"_s));
        GroveStore& store = f.start();
        QVERIFY(f.settle());

        store.setOrder(order);
        store.setSource(source);
        store.setSearchEverywhere(everywhere);
        // Set before the query, because moving to another navigation clears the query text and the
        // combination would be lost.
        store.setNavigation(navigation);
        store.setQuery(query);
        // The store has to say at once that the shown list is out of date, before the new one has
        // been worked out.
        QVERIFY(store.filtering());
        QVERIFY(f.listLanded());
        QCOMPARE(names(store.results()), expected);
        QCOMPARE(store.title(), title);
    }

    // With search text the best answers come first; when no command matches every word, the ones
    // that match part of the text follow as related commands. A name order sorts only the matches.
    void searchRanksMatchesAndRelatesTheRest() {
        Fixture f;
        GroveStore& store = f.start();
        QVERIFY(f.settle());

        store.setQuery(u"下载 git"_s);
        QVERIFY(f.listLanded());
        // No command answers both words, so there are no matches. The rows that follow are related
        // commands: matchedCount() tells where matches end and relations begin.
        QCOMPARE(store.matchedCount(), 0);
        QStringList related = names(store.results());
        // Sorted before comparing, because the test makes no claim about how related commands rank
        // among themselves.
        related.sort();
        QCOMPARE(related, (QStringList{u"curl"_s, u"git"_s}));

        store.setQuery(u"git"_s);
        QVERIFY(f.listLanded());
        QCOMPARE(store.matchedCount(), store.results().size());
        QCOMPARE(store.results().first().name, u"git"_s);

        store.setOrder(CatalogOrder::reverse);
        store.setQuery(u"sh"_s);
        QVERIFY(f.listLanded());
        // Looks only at the rows counted as matches, since the reverse name order applies to them
        // and not to related rows behind them. In that order zsh comes before ssh.
        const QStringList found = names(store.results()).first(store.matchedCount());
        QVERIFY(found.indexOf(u"zsh"_s) >= 0 && found.indexOf(u"zsh"_s) < found.indexOf(u"ssh"_s));

        store.setQuery({});
        QVERIFY(f.listLanded());
        QCOMPARE(store.matchedCount(), store.results().size());
    }

    void everyInputButTypingRefreshesAtOnce_data() {
        QTest::addColumn<StoreAction>("action");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        // The query column holds the text expected after the action. Moving to another category
        // empties it, and the list then shows the category unfiltered.
        QTest::newRow("another category clears the query") << StoreAction([](GroveStore& s) {
            s.setNavigation(GroveNavigation::ofCategory(CommandCategory::network));
        }) << u""_s << QStringList{u"curl"_s, u"ssh"_s};
        QTest::newRow("the same navigation keeps the query")
            << StoreAction([](GroveStore& s) { s.setNavigation(GroveNavigation::all()); }) << u"ssh"_s
            << QStringList{u"ssh"_s};
        // The only command from this source is curl, so the query "ssh", which stays in place,
        // finds nothing.
        QTest::newRow("source") << StoreAction([](GroveStore& s) { s.setSource(u"Homebrew / 本地"_s); }) << u"ssh"_s
                                << QStringList();
        QTest::newRow("order") << StoreAction([](GroveStore& s) { s.setOrder(CatalogOrder::reverse); }) << u"ssh"_s
                               << QStringList{u"ssh"_s};
        QTest::newRow("search scope") << StoreAction([](GroveStore& s) { s.setSearchEverywhere(false); }) << u"ssh"_s
                                      << QStringList{u"ssh"_s};
        // Rebuilding the index changes no input, but it still has to give the pending query its
        // list at once.
        QTest::newRow("rebuilt index") << StoreAction([](GroveStore& s) { s.rebuildIndex(); }) << u"ssh"_s
                                       << QStringList{u"ssh"_s};
    }
    void everyInputButTypingRefreshesAtOnce() {
        QFETCH(StoreAction, action);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);

        Fixture f;
        GroveStore& store = f.start(1h); // a list that waited for the search delay would not land here
        QVERIFY(f.settle());
        store.setQuery(u"ssh"_s);
        // The typed query is now waiting for a delay of one hour; the action has to take it along
        // instead of leaving it to the timer.
        QVERIFY(store.filtering());
        action(store);
        QVERIFY(f.listLanded());
        QCOMPARE(store.query(), query);
        QCOMPARE(names(store.results()), expected);
    }

    // Each keystroke restarts the pause, so five quick changes lead to one search with the last
    // text and not to five.
    void typingAppliesOneListAfterThePause() {
        Fixture f;
        GroveStore& store = f.start();
        QVERIFY(f.settle());
        QSignalSpy lists(&store, &GroveStore::resultsChanged);
        QList<bool> filtering;
        connect(&store, &GroveStore::filteringChanged, this, [&] { filtering.append(store.filtering()); });

        // The last text ends with a blank, which must not keep curl from being found.
        for (const QString& typed : {u"c"_s, u"cu"_s, u"cur"_s, u"curl"_s, u"curl "_s}) {
            store.setQuery(typed);
            QVERIFY(store.filtering());
        }
        QVERIFY(f.listLanded());
        QCOMPARE(lists.size(), 1);
        QCOMPARE(names(store.results()), QStringList{u"curl"_s});
        // The signal is sent for each of the five texts although the state was already true, and
        // once more when the list lands.
        QCOMPARE(filtering, (QList<bool>{true, true, true, true, true, false}));
    }

    void selectionStaysOrMovesToTheFirstRow() {
        Fixture f;
        GroveStore& store = f.start();
        QVERIFY(f.settle());
        QCOMPARE(store.selection(), u"curl"_s); // the initial choice is listed
        QCOMPARE(store.selected()->name, u"curl"_s);

        store.setNavigation(GroveNavigation::ofCategory(CommandCategory::text));
        QVERIFY(f.listLanded());
        // The previous choice, curl, is not in the text category, so the selection moves to the
        // first row there.
        QCOMPARE(store.selection(), u"awk"_s);

        store.setNavigation(GroveNavigation::ofCategory(CommandCategory::media));
        QVERIFY(f.listLanded());
        QVERIFY(store.results().isEmpty());
        // An empty list has no first row, so the selection is cleared and does not keep the old
        // name.
        QVERIFY(!store.selection());
        QVERIFY(!store.selected());

        store.setNavigation(GroveNavigation::all());
        QVERIFY(f.listLanded());
        QCOMPARE(store.selection(), u"curl"_s);
        store.setSelection(u"zsh"_s);
        store.setOrder(CatalogOrder::name);
        QVERIFY(f.listLanded());
        // After a mere change of order zsh is still listed, so it stays selected although it is
        // not the first row.
        QCOMPARE(store.selection(), u"zsh"_s);

        store.setSelection(u"gone"_s); // names no command: nothing selected
        QVERIFY(!store.selected());
    }

    // Counts cover only what is in the catalog, and they follow a changed category at once, while
    // the visible list follows through the search index a little later.
    void countsFollowCatalogAndLibrary() {
        Fixture f;
        CatalogPersistence::save(sampleLibrary(), f.file(u"library.json"_s));
        GroveStore& store = f.start();
        QVERIFY(f.settle());

        QCOMPARE(store.favoriteCount(), 2);                            // "gone" is not in the catalog
        QCOMPARE(store.groupCount(store.library().groups.first()), 2); // neither is "missing"
        using enum CommandCategory;
        // Categories without commands have no entry at all, not one with 0, so the map can be
        // compared as a whole.
        const QMap<CommandCategory, qsizetype> counts{
            {files, 1}, {network, 2}, {development, 1}, {text, 1}, {shell, 1}};
        QCOMPARE(store.categoryCounts(), counts);
        QCOMPARE(store.sourceValues(), (QStringList{u"Homebrew / 本地"_s, u"用户工具"_s, u"系统命令"_s}));

        // Overrides the category of awk, the only text command. Network rises from 2 to 3, and the
        // text category loses its entry.
        store.updateLibrary([](LibraryState& library) { library.categories.insert(u"awk"_s, network); });
        QCOMPARE(store.categoryCounts().value(network), 3);
        QVERIFY(!store.categoryCounts().contains(text));
        // The override reaches the search index, and a later favorite keeps it there.
        store.toggleFavorite(u"git"_s);
        store.setNavigation(GroveNavigation::ofCategory(network));
        QTRY_COMPARE(store.results().size(), 3);
        QVERIFY(std::any_of(store.results().cbegin(), store.results().cend(),
                            [](const CommandRecord& record) { return record.name == u"awk"_s; }));
    }

    // -- Library actions

    void libraryActionsAreSavedAndShownAtOnce() {
        // After each action the saved file is compared with the store's library, so a change that
        // was shown but not written fails at the step that caused it.
        Fixture f;
        GroveStore& store = f.start(1h); // every list below lands without the search delay
        QVERIFY(f.settle());
        const QString libraryPath = f.file(u"library.json"_s);

        store.toggleFavorite(u"awk"_s);
        QCOMPARE(store.library().favorites, QSet<QString>{u"awk"_s});
        QCOMPARE(f.savedLibrary(), store.library());
        QCOMPARE(store.favoriteCount(), 1);
        store.toggleFavorite(u"awk"_s);
        QVERIFY(store.library().favorites.isEmpty());
        QCOMPARE(f.savedLibrary(), store.library());

        // Some query has to be set, or the check below that creating a group clears it would prove
        // nothing.
        store.setQuery(u"zz"_s);
        store.createGroup(u"  工具 \n"_s);
        QCOMPARE(store.library().groups.size(), 1);
        const CommandGroup group = store.library().groups.first();
        QCOMPARE(group.name, u"工具"_s);
        QCOMPARE(store.navigation(), GroveNavigation::ofGroup(group.id));
        QCOMPARE(store.query(), QString());
        QCOMPARE(store.title(), u"工具"_s);
        QCOMPARE(f.savedLibrary(), store.library());
        QVERIFY(f.listLanded());
        QVERIFY(store.results().isEmpty());

        // A name of blanks must create no group and leave the file as it is; comparing bytes would
        // also reveal an empty entry that had slipped in.
        const QByteArray saved = fileBytes(libraryPath);
        store.createGroup(u" \n\t"_s);
        QCOMPARE(store.library().groups.size(), 1);
        QCOMPARE(fileBytes(libraryPath), saved);

        // The group is the one being shown, so its list has to gain "git" without the view being
        // chosen again.
        store.updateLibrary([&](LibraryState& library) { library.toggleMembership(u"git"_s, group.id); });
        QCOMPARE(f.savedLibrary(), store.library());
        QVERIFY(f.listLanded());
        QCOMPARE(names(store.results()), QStringList{u"git"_s});

        store.setNote(u"  版本管理 \n"_s, u"git"_s);
        QCOMPARE(store.library().notes.value(u"git"_s), u"版本管理"_s);
        QCOMPARE(f.savedLibrary(), store.library());
        // A note of blanks removes the entry instead of storing an empty text, so that the
        // command's usual summary is not hidden behind nothing.
        store.setNote(u"   "_s, u"git"_s);
        QVERIFY(!store.library().notes.contains(u"git"_s));
        QCOMPARE(f.savedLibrary(), store.library());

        // Creating a group also shows it. The first group is therefore no longer in view when it
        // is deleted next.
        store.createGroup(u"乙"_s);
        const QUuid second = store.library().groups.last().id;
        store.deleteGroup(group.id); // not shown: the view stays
        QCOMPARE(store.navigation(), GroveNavigation::ofGroup(second));
        QCOMPARE(f.savedLibrary(), store.library());
        store.deleteGroup(second); // shown: back to the whole catalog
        QCOMPARE(store.navigation(), GroveNavigation::all());
        QVERIFY(store.library().groups.isEmpty());
        QCOMPARE(f.savedLibrary(), store.library());
        QVERIFY(f.listLanded());
        QCOMPARE(store.results().size(), sampleCatalog().size());
    }

    void addScanDirectory_data() {
        QTest::addColumn<std::optional<QStringList>>("chosen");
        QTest::addColumn<QStringList>("added");
        // No value means the dialog was cancelled, which differs from a confirmed choice that
        // turns out to hold nothing new.
        QTest::newRow("cancelled") << std::optional<QStringList>() << QStringList();
        QTest::newRow("a default directory") << std::optional(QStringList{u"/bin"_s}) << QStringList();
        QTest::newRow("two new folders in panel order")
            << std::optional(QStringList{u"/opt/b"_s, u"/opt/a"_s}) << QStringList{u"/opt/b"_s, u"/opt/a"_s};
        // A folder given twice in one answer is added once.
        QTest::newRow("one folder twice")
            << std::optional(QStringList{u"/opt/a"_s, u"/opt/a"_s}) << QStringList{u"/opt/a"_s};
    }
    // Additional folders are saved in the library and scanned after the default ones, in the order
    // they were chosen. Both adding and removing start a new scan.
    void addScanDirectory() {
        QFETCH(std::optional<QStringList>, chosen);
        QFETCH(QStringList, added);
        Fixture f;
        GroveStore& store = f.start();
        QVERIFY(f.settle());
        f.panels.foldersAnswer = chosen;

        store.addScanDirectory();
        QCOMPARE(f.panels.asked, QStringList{u"添加命令安装目录 | 添加目录"_s});
        QCOMPARE(store.library().additionalDirectories, added);
        // A cancelled dialog must leave no trace: no scan, and not even a library file, since
        // nothing has been saved before.
        if (!chosen) {
            QVERIFY(!store.scanning());
            QVERIFY(!QFile::exists(f.file(u"library.json"_s)));
            return;
        }
        QCOMPARE(f.savedLibrary(), store.library());
        QVERIFY(f.settle(2)); // rescans also when nothing was new
        QCOMPARE(f.machine.lastDirectories(), QStringList({u"/usr/bin"_s, u"/bin"_s}) + added);

        if (!added.isEmpty()) {
            store.removeScanDirectory(added.first());
            // With /opt/b and /opt/a added, the first is removed and mid(1) leaves /opt/a; the
            // scan that follows, the third, has to use the shortened list.
            QCOMPARE(f.savedLibrary().additionalDirectories, added.mid(1));
            QVERIFY(f.settle(3));
            QCOMPARE(f.machine.lastDirectories(), QStringList({u"/usr/bin"_s, u"/bin"_s}) + added.mid(1));
        }
    }

    // -- Description exchange

    void importFailuresChangeNothing_data() {
        QTest::addColumn<QString>("fixture"); // "file" (of `bytes`), "missing", "folder" or "pipe"
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // %1: the chosen path

        // One byte more than the limit. The package is otherwise valid, so only its size can be
        // the reason for the refusal.
        QTest::newRow("5,000,001 bytes") << u"file"_s << paddedPackage(5'000'001) << u"说明库不能超过 5 MB。"_s;
        QTest::newRow("version 2") << u"file"_s << package({}, 2) << u"不支持此说明库版本。"_s;
        QTest::newRow("invalid name") << u"file"_s
                                      << package({{u"bin/ls"_s, QJsonObject{{u"summary"_s, u"列目录"_s}}}})
                                      << u"说明库包含无效命令名或超过 2,000 字的说明。"_s;
        const QByteArray notJson = "{\"version\": 1, \"commands\": ";
        // The parser's message is not spelled out here but taken from a direct import of the same
        // bytes.
        QTest::newRow("not JSON") << u"file"_s << notJson
                                  << failureOf([&] { LibraryState().importDescriptions(notJson); });
        QTest::newRow("missing file") << u"missing"_s << QByteArray()
                                      << u"无法读取文件 “%1”：文件或文件夹不存在。"_s;
        QTest::newRow("a folder") << u"folder"_s << QByteArray() << u"无法读取文件 “%1”：这是一个文件夹，不是文件。"_s;
        // A pipe without a writer: opening it to read would wait for one forever.
        QTest::newRow("a pipe") << u"pipe"_s << QByteArray()
                                << u"无法读取文件 “%1”：不是普通文件（例如管道、套接字或设备）。"_s;
    }
    // Whatever is wrong with the chosen file, the store reports the reason, and both the library
    // in memory and the file on disk stay exactly as they were.
    void importFailuresChangeNothing() {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        Fixture f;
        CatalogPersistence::save(sampleLibrary(), f.file(u"library.json"_s));
        const QByteArray savedBytes = fileBytes(f.file(u"library.json"_s));
        const QString path = f.dir.filePath(u"package.json"_s);
        if (fixture == u"file"_s)
            writeFile(path, bytes);
        else if (fixture == u"folder"_s)
            QVERIFY(QDir().mkpath(path));
        else if (fixture == u"pipe"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        GroveStore& store = f.start();
        QVERIFY(f.settle());

        f.panels.openAnswer = path;
        store.importDescriptions();
        QCOMPARE(f.panels.asked, QStringList{u"导入命令说明库"_s});
        // Only some reasons hold a place for the path, and QString::arg() warns when there is none
        // to fill. The import ends in the background, so the message is polled for.
        QTRY_COMPARE(store.error(), u"导入失败，原说明保留："_s + (reason.contains(u"%1"_s) ? reason.arg(path) : reason));
        QCOMPARE(store.library(), sampleLibrary());
        QCOMPARE(fileBytes(f.file(u"library.json"_s)), savedBytes);
    }

    void importMergesSavesAndShowsAtOnce() {
        Fixture f;
        LibraryState library = sampleLibrary();
        library.notes.insert(u"git"_s, u"旧说明"_s);
        CatalogPersistence::save(library, f.file(u"library.json"_s));
        // With a typing pause of one hour, the list checks below pass only if an import refreshes
        // the list directly.
        GroveStore& store = f.start(1h);
        QVERIFY(f.settle());
        store.setNavigation(GroveNavigation::ofCategory(CommandCategory::network));
        QVERIFY(f.listLanded());

        f.panels.openAnswer = std::nullopt; // cancelled: nothing at all
        store.importDescriptions();
        QVERIFY(!store.error());
        QCOMPARE(store.library(), library);

        const QString path = f.dir.filePath(u"package.json"_s);
        // One entry sets only a category and the other only a summary, so the merge has to treat
        // the two parts separately. The summary ends with a blank, which an import keeps, while
        // setNote() trims what is typed.
        writeFile(path, package({{u"awk"_s, QJsonObject{{u"category"_s, u"network"_s}}},
                                 {u"git"_s, QJsonObject{{u"summary"_s, u"版本管理 "_s}}}}));
        f.panels.openAnswer = path;
        store.importDescriptions();
        // The notice of success arrives through the same error text as failures do, so waiting for
        // it also shows that the import has ended.
        QTRY_COMPARE(store.error(), mergeNotice);
        QCOMPARE(store.library().notes.value(u"git"_s), u"版本管理 "_s);
        QCOMPARE(store.library().categories.value(u"awk"_s), CommandCategory::network);
        QCOMPARE(store.library().favorites, library.favorites);
        QCOMPARE(store.library().groups, library.groups);
        QCOMPARE(f.savedLibrary(), store.library());
        QCOMPARE(store.categoryCounts().value(CommandCategory::network), 3);
        QVERIFY(f.listLanded());
        // awk has just moved into the shown category and joins it last: curl and ssh are ahead in
        // the recommended order.
        QCOMPARE(names(store.results()), (QStringList{u"curl"_s, u"ssh"_s, u"awk"_s}));

        // The largest package accepted.
        store.clearError();
        writeFile(path, paddedPackage(5'000'000));
        store.importDescriptions();
        QTRY_COMPARE(store.error(), mergeNotice);

        // A change the window saves while an import is on its way stays, and so does the import.
        store.clearError();
        writeFile(path, package({{u"jq"_s, QJsonObject{{u"summary"_s, u"处理 JSON"_s}}}}));
        store.importDescriptions();
        // Called right after the import has begun and before its result is taken in, so the two
        // changes meet. Neither may be built on a library that lacks the other.
        store.toggleFavorite(u"awk"_s);
        QTRY_COMPARE(store.error(), mergeNotice);
        QVERIFY(f.settle());
        QCOMPARE(store.library().notes.value(u"jq"_s), u"处理 JSON"_s);
        QVERIFY(store.library().favorites.contains(u"awk"_s));
        QCOMPARE(f.savedLibrary(), store.library());
    }

    // The merge works in memory although nothing can be saved. The failure has to be shown
    // together with the notice and not be replaced by it.
    void importShowsAFailedSaveBesideTheNotice() {
        Fixture f;
        writeFile(f.dir.filePath(u"blocker"_s), "not a folder");
        f.root = f.dir.filePath(u"blocker/data"_s);
        const QString reason = failureOf([&] { CatalogPersistence::save(LibraryState(), f.file(u"library.json"_s)); });
        GroveStore& store = f.start();
        QVERIFY(f.settle());
        // Waits for the failed cache save of the first scan, so that its message cannot arrive
        // later and be taken for one from the import.
        QTRY_VERIFY(store.error()); // the cache save failed as well
        store.clearError();

        const QString path = f.dir.filePath(u"package.json"_s);
        writeFile(path, package({{u"git"_s, QJsonObject{{u"summary"_s, u"版本管理"_s}}}}));
        f.panels.openAnswer = path;
        store.importDescriptions();
        // The purposes file beside the library fails as well and adds its line.
        const QString shown = u"个人数据保存失败："_s + reason + u'\n' + mergeNotice;
        // Compares only the beginning, because a further line follows whose exact text this test
        // does not fix.
        QTRY_VERIFY(store.error() && store.error()->startsWith(shown));
        QCOMPARE(store.library().notes.value(u"git"_s), u"版本管理"_s);
    }

    // Covers a cancelled export, one that replaces an existing file, one that has to leave a note
    // out, and one that cannot write its file.
    void exportReplacesTheChosenFile() {
        Fixture f;
        LibraryState library = sampleLibrary();
        library.notes.insert(u"git"_s, u"版本管理"_s);
        library.categories.insert(u"jq"_s, CommandCategory::text);
        CatalogPersistence::save(library, f.file(u"library.json"_s));
        GroveStore& store = f.start();
        QVERIFY(f.settle());

        store.exportDescriptions(); // cancelled
        QCOMPARE(f.panels.asked, QStringList{u"导出自定义命令说明 | 我的命令说明.json"_s});
        QVERIFY(!store.error());

        const QString destination = f.dir.filePath(u"out/我的命令说明.json"_s);
        // Longer than nothing and not JSON: if the export wrote over it without cutting it off,
        // the remaining bytes would break the comparison.
        writeFile(destination, "an older, longer file that must be replaced whole");
        f.panels.saveAnswer = destination;
        store.exportDescriptions();
        QVERIFY(!store.error());
        QCOMPARE(fileBytes(destination), library.exportDescriptions().bytes);

        // What an import would refuse is left out, and said.
        store.updateLibrary([](LibraryState& edited) { edited.notes.insert(u"ls"_s, u"长"_s.repeated(2'001)); });
        // The note just added has 2,001 characters, one more than an import accepts, so the export
        // leaves it out and says so.
        store.exportDescriptions();
        QCOMPARE(store.error(), u"说明库已导出，但部分说明未导出：1 条说明超过 2,000 字，未导出。"_s);
        LibraryState imported;
        // Reading the exported file back proves that it is acceptable, and that the short note for
        // git is the only one in it.
        imported.importDescriptions(fileBytes(destination));
        QCOMPARE(imported.notes.keys(), QStringList{u"git"_s});
        store.clearError();

        writeFile(f.dir.filePath(u"blocker"_s), "not a folder");
        f.panels.saveAnswer = f.dir.filePath(u"blocker/x.json"_s);
        store.exportDescriptions();
        QCOMPARE(store.error(), u"导出失败：无法写入文件 “%1”：路径中有一项不是文件夹。"_s.arg(*f.panels.saveAnswer));
    }

    // -- Manual reading

    void manualShowsTheLatestReading() {
        // Readings can overtake one another. The text shown has to belong to the last command
        // asked for, whichever page is finished first.
        Fixture f;
        GroveStore& store = f.start();
        QVERIFY(f.settle());
        CommandRecord withPage = record(u"ls"_s, u"/bin/ls"_s, CommandCategory::files);
        withPage.manualPath = u"/slow/ls.1"_s;
        CommandRecord fast = record(u"cp"_s, u"/bin/cp"_s, CommandCategory::files);
        fast.manualPath = u"/fast/cp.1"_s;
        const CommandRecord withoutPage = record(u"cd"_s, {}, CommandCategory::shell);

        QCOMPARE(store.manualText(), QString());
        // Without a page there is nothing to wait for, so the text is there as soon as the call
        // returns.
        store.readManual(withoutPage);
        QCOMPARE(store.manualText(), noManual);

        store.readManual(withPage);
        QCOMPARE(store.manualText(), loadingManual);
        f.machine.releaseManual();
        QTRY_COMPARE(store.manualText(), u"手册 /slow/ls.1"_s);

        // A slow reading superseded by a quick one, then by one without a page.
        store.readManual(withPage);
        // The slow reading is still blocked when the quick one is asked for, so its page must
        // neither hold back the new text nor replace it later.
        store.readManual(fast);
        QTRY_COMPARE(store.manualText(), u"手册 /fast/cp.1"_s);
        store.readManual(withPage);
        store.readManual(withoutPage);
        QCOMPARE(store.manualText(), noManual);
        f.machine.releaseManual();
        f.machine.releaseManual();
        // Three slow readings and one quick one make 4; the command without a page never reaches
        // the renderer. Each slow reading needed its own release: one earlier and two just now.
        QTRY_COMPARE(f.machine.manualsRendered(), 4);
        // The superseded pages are finished, but their results still travel through the event
        // loop; this gives them the chance to overwrite the text wrongly.
        QTest::qWait(50); // let the superseded texts arrive
        QCOMPARE(store.manualText(), noManual);
        // The work behind it all yields to the interface thread.
        QVERIFY(f.settle());
        QVERIFY(f.machine.backgroundYielded());
    }

    // Closing the window never waits for a helper program: the store tells the renderer to stop.
    void closingStopsTheManualRenderer() {
        // The renderer here heeds its stop token, unlike the one of the fake machine, and notes
        // whether it was told to stop.
        Fixture f;
        auto started = std::make_shared<QSemaphore>();
        auto sawStop = std::make_shared<std::atomic<bool>>(false);
        GroveStore::Environment environment = f.machine.environment(120ms);
        environment.renderManual = [started, sawStop](const QString&, std::stop_token stop) {
            started->release();
            // Stands for a formatter that takes long; it returns early only when told to stop.
            QSemaphore never;
            // At most 200 steps of 100 ms, about 20 seconds, so a store that never asks for a stop
            // fails the last check instead of hanging the test.
            for (int i = 0; i < 200 && !stop.stop_requested(); ++i)
                never.tryAcquire(1, 100);
            *sawStop = stop.stop_requested();
            return QString();
        };
        f.store = std::make_unique<GroveStore>(&f.panels, f.root, environment);
        QVERIFY(f.settle());
        CommandRecord withPage = record(u"ls"_s, u"/bin/ls"_s, CommandCategory::files);
        withPage.manualPath = u"/usr/share/man/man1/ls.1.gz"_s;
        f.store->readManual(withPage);
        // The store may be closed only after the renderer has begun; otherwise its reading might
        // never run and nothing would be proved.
        QVERIFY(started->tryAcquire(1, 10'000));
        // The flag is read on the next line without waiting, so the destructor has to request the
        // stop and also see the renderer return.
        f.store.reset();
        QVERIFY(*sawStop);
    }
};

// The store needs an event loop for results from its workers but no widgets, so a QCoreApplication
// is enough and the tests run without a display.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
