#pragma once

#include "store/CatalogOrder.h"
#include "CatalogChanges.h"
#include "CatalogFile.h"
#include "CatalogSearch.h"
#include "CommandCategory.h"
#include "CommandRecord.h"
#include "CommandScanner.h"
#include "store/GroveNavigation.h"
#include "LibraryFile.h"
#include "LibraryState.h"
#include "ManualReader.h"
#include "ScanRecords.h"
#include "ScanResult.h"
#include "ShellHistory.h"
#include "UsageCounts.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class Panels;
class StoreSearchIndex;

// The one state object of the application. It lives on the GUI thread, where all of its state is
// read and written; views observe it through one change signal per property and send every user
// action to it. Slow work (loading and saving the catalog cache, the scan, filtering and sorting
// the visible list, rendering a manual page) runs on the store's own thread pool on copies of its
// inputs; results come back as queued calls, and a result that a later request superseded is
// dropped.
class GroveStore : public QObject {
    Q_OBJECT

public:
    using ScanFunction =
        std::function<ScanResult(const QStringList& directories, bool includeBuiltins, const ScanLimits& limits,
                                 const CommandScanner::Progress& progress, std::stop_token stop)>;

    using CatalogLoader = std::function<std::optional<ScanResult>(const QString& root)>;
    // A read of the cached catalog begun on its own (readEarly).
    struct StartupRead;

    // What the store asks of the machine. The defaults are the real scanner and manual reader.
    struct Environment {
        std::function<QStringList()> defaultDirectories = CommandScanner::defaultDirectories;
        ScanFunction scan = CommandScanner::scan;
        // Renders a manual page; it must return soon once `stop` is requested (the store is closing).
        std::function<QString(const QString& path, std::stop_token stop)> renderManual = ManualReader::document;
        // Reads the catalog cache of the data folder `root` at start-up: nothing when there is none;
        // throws when there is one that cannot be used (the store then says it is damaged).
        CatalogLoader loadCatalog = [](const QString& root) { return CatalogFile(root).load(); };
        // The pause after the last keystroke before the visible list follows the search text.
        std::chrono::milliseconds searchDelay{120};
        // The shell history files that the usage counts come from, while the user has them on.
        std::function<QList<ShellHistory::Source>()> historySources = ShellHistory::defaultSources;
        // The present moment: how recent a new command is.
        std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;
        // A read of the cached catalog begun before the store (readEarly); the store takes it over
        // when it reads the same folder, and starts its own read otherwise.
        std::shared_ptr<StartupRead> startupRead;
    };

    // Starts reading the cached catalog of the data folder `root` (the default one when empty) with
    // `environment`'s loader, on a thread of its own. Begun before the application object is made,
    // the read overlaps with starting the interface instead of following it.
    static std::shared_ptr<StartupRead> readEarly(const QString& root, const Environment& environment);
    static std::shared_ptr<StartupRead> readEarly(const QString& root = {});

    // The commands listed first by the recommended order, in this order.
    static inline const QStringList priorities{
        QStringLiteral("curl"), QStringLiteral("git"),    QStringLiteral("ls"),    QStringLiteral("find"),
        QStringLiteral("rg"),   QStringLiteral("ssh"),    QStringLiteral("brew"),  QStringLiteral("python3"),
        QStringLiteral("node"), QStringLiteral("ffmpeg"), QStringLiteral("lsof"),  QStringLiteral("docker"),
        QStringLiteral("jq"),   QStringLiteral("rsync"),  QStringLiteral("clang"),
    };

    // The source filter's choice that filters nothing.
    static inline const QString allSources = QStringLiteral("全部来源");

    // `root` is the data folder (the platform's default when empty). `panels` answers the file and
    // folder dialogs; it is not owned and must outlive the store (without it, every dialog counts as
    // cancelled). The library is read before the constructor returns, and the cached catalog is read
    // in the background from then on; it is shown, and the first scan starts, from the event loop.
    explicit GroveStore(Panels* panels, const QString& root = {}, QObject* parent = nullptr);
    GroveStore(Panels* panels, const QString& root, Environment environment, QObject* parent = nullptr);
    // Stops a running scan and any helper program at once, then waits for the background work to end.
    ~GroveStore() override;

    // "Toolgrove" in the user's application data folder.
    static QString defaultRoot();

    QString root() const { return m_root; }

    const QList<CommandRecord>& commands() const { return m_commands; }
    const QList<CommandRecord>& results() const { return m_results; }
    // How many of `results` match every word of the search text; the rest are related commands,
    // listed when the matches are few. Equal to the size of `results` without search text.
    qsizetype matchedCount() const { return m_matchedCount; }
    const LibraryState& library() const { return m_library; }
    const GroveNavigation& navigation() const { return m_navigation; }
    bool searchEverywhere() const { return m_searchEverywhere; }
    const QString& query() const { return m_query; }
    const QString& source() const { return m_source; }
    CatalogOrder order() const { return m_order; }
    const std::optional<QString>& selection() const { return m_selection; }
    bool scanning() const { return m_scanning; }
    // Until the cached catalog has been read at start-up, an empty list means "not known yet"; the
    // scan that always follows the read reports itself through scanningChanged.
    bool startingUp() const { return !m_cacheRead; }
    bool filtering() const { return m_filtering; }
    const QString& progress() const { return m_progress; }
    const std::optional<ScanResult>& scan() const { return m_scan; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& manualText() const { return m_manualText; }
    const QMap<CommandCategory, qsizetype>& categoryCounts() const { return m_categoryCounts; }
    const QStringList& sourceValues() const { return m_sourceValues; }
    // The record of commands that came and went, once read or made by a scan.
    const std::optional<CatalogChanges>& changes() const { return m_changes; }
    // The usage counts while the user has the counting on.
    const std::optional<UsageCounts>& usage() const { return m_usage; }

    // Inputs of the visible list. Every assignment refreshes it, also one that keeps the value:
    // the search text after the search delay, everything else at once. A change of navigation also
    // clears the search text.
    void setNavigation(const GroveNavigation& navigation);
    void setSearchEverywhere(bool searchEverywhere);
    void setQuery(const QString& query);
    void setSource(const QString& source);
    void setOrder(CatalogOrder order);
    void setSelection(const std::optional<QString>& selection);
    // The interface dismissed the notice.
    void clearError();

    // The record of the catalog named by `selection`.
    std::optional<CommandRecord> selected() const;
    // The heading of the visible list.
    QString title() const;
    // Favorites and members that name no command of the catalog are not counted.
    qsizetype favoriteCount() const;
    qsizetype groupCount(const CommandGroup& group) const;

    // The catalog's commands that appeared in the last 30 days, newest first.
    const QStringList& newCommands() const { return m_newCommands; }
    const QSet<QString>& newNames() const { return m_newNames; }
    // When the scan that first saw a new command finished; nothing for a command that is not new.
    std::optional<QDateTime> firstSeen(const QString& name) const;
    // The sidebar lists the new commands while the latest change is less than 30 days old.
    bool showsNewCommands() const;
    // How often the user ran the command, as far as the counted history goes; 0 while counting is off.
    qint64 usageCount(const QString& name) const;
    // Turns the counting of the shell history on (it reads the history at once and after every scan)
    // or off (the counts are deleted).
    void setUsageCounting(bool on);
    // The names the recommended order puts first: the most used while counting is on, then the
    // fixed priority list.
    QStringList orderPriorities() const;

    // At start-up, waits at most `limit` for the cached catalog to be read and takes it in at once,
    // so that a window about to be shown paints its list the first time. After the wait, or when
    // the catalog was taken in already, it returns at once; what arrives later comes as usual.
    // When it took the catalog in, the work that the first screen does not need (the rest of the
    // list, the first scan, the selection) waits for windowPainted(), or a second at most.
    void awaitCachedCatalog(std::chrono::milliseconds limit);
    // The window's first frame is painted: work held back for it starts. Called more than once, or
    // with nothing held, it does nothing.
    void windowPainted();

    // Starts a scan unless one runs.
    void rescan();
    // Asks the running scan to stop; the previous catalog stays.
    void stopScan();

    // Recomputes the visible list in the background, after the search delay when `debounce`.
    void refresh(bool debounce);
    // Rebuilds counts and sources after the catalog or the library changed, then refreshes at once.
    // The search index itself is built by that refresh, off the GUI thread, when its inputs changed.
    void rebuildIndex();

    // Library actions. Each is made to the newest library (what another program saved meanwhile is
    // kept), saved to "library.json" before it returns, and rebuilds the derived state.
    void toggleFavorite(const QString& name);
    void createGroup(const QString& name);
    void deleteGroup(const QUuid& id);
    void setNote(const QString& note, const QString& command);
    void addScanDirectory();
    // Drops an extra scan directory, saves and rescans.
    void removeScanDirectory(const QString& path);
    // For the edits the views make themselves (rename, membership, category override): applies
    // `edit` to the library and saves it. `edit` is called once, or twice when the save fails.
    void updateLibrary(const std::function<void(LibraryState&)>& edit);
    // Saves the library as it is and rebuilds the derived state.
    void persist();

    // Description packages, through the open and save panels. The import reads, checks, merges and
    // saves in the background and is shown when it is done. The export writes only what an import
    // takes back and says how many descriptions it left out.
    void importDescriptions();
    void exportDescriptions();

    // Shows the loading line, then the rendered page of `command` (or the notice that it has none).
    // Only the latest reading writes its text.
    void readManual(const CommandRecord& command);

signals:
    void commandsChanged();
    void resultsChanged();
    void libraryChanged();
    void navigationChanged();
    void searchEverywhereChanged();
    void queryChanged();
    void sourceChanged();
    void orderChanged();
    void selectionChanged();
    void scanningChanged();
    void filteringChanged();
    void progressChanged();
    void scanChanged();
    void errorChanged();
    void manualTextChanged();
    void categoryCountsChanged();
    void sourceValuesChanged();
    void changesChanged();
    void usageChanged();

private:
    // What one refresh computes from: the inputs as they were when it was asked for.
    struct RefreshInputs {
        std::shared_ptr<StoreSearchIndex> index;
        QString query;
        std::optional<CommandCategory> category;
        std::optional<QString> source;
        std::optional<QSet<QString>> members;
        CatalogOrder order = CatalogOrder::recommended;
        QStringList priorities;
        // The first list since start: a long one shows its first screen before the rest is sorted.
        bool firstScreenFirst = false;
    };

    // Runs `work` on the store's pool; it reports back with queued calls to the store.
    void runInBackground(std::function<void()> work);
    // Starts `work` on `pool`, or after the window's first paint while that is awaited.
    void startInPool(QThreadPool& pool, std::function<void()> work);
    void readLibrary();
    // Takes in a "library.json" that another program (the terminal commands) wrote meanwhile.
    void reloadChangedLibrary();
    void boot();
    // The first screen of every command, unsearched, worked out beside the load so that the
    // window's first paint can show it; valid while the list's order and priorities are these.
    struct FirstScreen {
        CatalogOrder order = CatalogOrder::recommended;
        QStringList priorities;
        QList<CommandRecord> records;
    };
    // What start-up reads in the background: the catalog cache, why an existing one could not be
    // read (and that file's stamp), and the records beside it.
    struct CachedState {
        std::optional<ScanResult> catalog;
        std::optional<QString> damage;
        std::optional<QByteArray> stamp;
        std::optional<CatalogChanges> changes;
        std::optional<UsageCounts> usage;
        std::optional<FirstScreen> firstScreen;
    };
    static CachedState readCachedState(const QString& root, const CatalogLoader& load, CatalogOrder order);
    void takeCachedCatalog();
    void showCachedCatalog(const CachedState& cached);
    // Shows the cached first screen when the list still asks for it.
    void showFirstScreen(const FirstScreen& screen);
    void applyScanProgress(const QString& text);
    void finishScan(const ScanResult& result);
    void saveCatalog(const ScanResult& result);
    // After a scan's catalog was saved: the changes, the purposes file and the usage counts.
    void applyScanRecords(quint64 usageGeneration, const ScanRecords::Outcome& outcome);
    void setChanges(const std::optional<CatalogChanges>& changes);
    // The new commands of the catalog after the catalog or the changes changed.
    void refreshNewCommands();
    // Reads the history now (the counting was just turned on).
    void countUsageNow();
    void applyUsage(quint64 generation, const UsageCounts& usage);
    // Writes the purposes file again when the notes changed since it was written.
    void refreshPurposes();

    RefreshInputs captureRefreshInputs() const;
    void startRefresh(RefreshInputs inputs, quint64 generation);
    // `partial`: the first screen of a longer list that follows; `matched` then counts the whole list.
    void applyRefresh(quint64 generation, const CatalogSearch::Ranking& list, bool partial = false);

    // Applies `edit` to the newest library and saves it (LibraryFile::update); on failure applies it
    // to the library in memory and returns the message.
    std::optional<QString> saveChange(const std::function<void(LibraryState&)>& edit);
    // saveChange(), then announces the library and shows a failure.
    void changeLibrary(const std::function<void(LibraryState&)>& edit);
    // What an import in the background ends with: the package refused, the library it saved, or the
    // package to merge into the library in memory because the save failed.
    struct ImportOutcome {
        std::optional<QString> refused;
        std::optional<LibraryFile::Snapshot> saved;
        std::optional<QString> saveFailure;
        QByteArray package;
    };
    void applyImport(const ImportOutcome& outcome);

    void setCommands(const QList<CommandRecord>& commands);
    void setResults(const QList<CommandRecord>& results, qsizetype matchedCount);
    void setScanning(bool scanning);
    void setFiltering(bool filtering);
    void setProgress(const QString& progress);
    void setScan(const std::optional<ScanResult>& scan);
    void setError(const QString& error);
    // Shows `notice` after what the notice already holds.
    void addNotice(const QString& notice);
    void setManualText(const QString& text);

    Panels* m_panels;
    QString m_root;
    Environment m_environment;

    QList<CommandRecord> m_commands;
    QList<CommandRecord> m_results;
    qsizetype m_matchedCount = 0;
    LibraryState m_library;
    GroveNavigation m_navigation;
    bool m_searchEverywhere = true;
    QString m_query;
    QString m_source = allSources;
    CatalogOrder m_order = CatalogOrder::recommended;
    std::optional<QString> m_selection = QStringLiteral("curl");
    bool m_scanning = false;
    bool m_cacheRead = false;
    bool m_filtering = false;
    QString m_progress = QStringLiteral("准备扫描本地命令…");
    std::optional<ScanResult> m_scan;
    std::optional<QString> m_error;
    QString m_manualText;
    QMap<CommandCategory, qsizetype> m_categoryCounts;
    QStringList m_sourceValues;
    std::optional<CatalogChanges> m_changes;
    QStringList m_newCommands;
    QSet<QString> m_newNames;
    std::optional<UsageCounts> m_usage;
    // Every change of the counting takes the next number; only counts read under the latest apply.
    quint64 m_usageGeneration = 0;
    // The notes the purposes file was last written with.
    std::optional<QHash<QString, QString>> m_purposeNotes;

    // Absent until the first rebuildIndex(): refreshes before it do nothing.
    std::shared_ptr<StoreSearchIndex> m_index;
    // Every new catalog takes the next number. What m_index (and m_sourceValues) were made from:
    quint64 m_commandsVersion = 0;
    quint64 m_indexedVersion = 0;
    QHash<QString, QString> m_indexedNotes;
    QHash<QString, CommandCategory> m_indexedCategories;
    // Every refresh takes the next number; only the latest one may write its list.
    quint64 m_refreshGeneration = 0;
    QTimer m_searchDelay;
    std::optional<RefreshInputs> m_delayedRefresh;
    // Present while the scan worker runs.
    std::optional<std::stop_source> m_scanStop;
    // Every manual reading takes the next number; only the latest one may write its text.
    quint64 m_manualGeneration = 0;
    // Requested when the store is destroyed: helper programs still running are stopped at once.
    std::stop_source m_closing;
    // The start-up read; it tells this store when it is done.
    std::shared_ptr<StartupRead> m_startupRead;
    // Set from taking the cache in for a window's first paint until that paint.
    bool m_holdingWork = false;
    QList<std::function<void()>> m_heldWork;
    // The stamp of "library.json" when this store last read or wrote it.
    std::optional<QByteArray> m_libraryStamp;
    // The stamp of a "library.json" another program left that could not be read; the next save keeps
    // it aside.
    std::optional<QByteArray> m_unreadableLibraryStamp;
    // The stamp of the "catalog.json" that could not be read at start-up; the next catalog save keeps
    // it aside.
    std::optional<QByteArray> m_damagedCatalogStamp;
    QFileSystemWatcher m_dataFolderWatcher;

    // The store's own pool: a scan that holds a thread never delays filtering or reading.
    QThreadPool m_pool;
    // The scan runs on a thread of its own at a lower priority.
    QThreadPool m_scanPool;
    // Writes "catalog.json" on one thread, so writes happen in the order they were asked for.
    QThreadPool m_cachePool;
};
