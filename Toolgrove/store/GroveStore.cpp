#include "store/GroveStore.h"
#include "store/GroveStoreInternal.h"
#include "store/StoreSearchIndex.h"

#include "CatalogFile.h"
#include "LibraryFile.h"
#include "ScanRecords.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

using StoreInternal::BackgroundTask;

GroveStore::GroveStore(Panels* panels, const QString& root, QObject* parent)
    : GroveStore(panels, root, Environment{}, parent) {}

GroveStore::GroveStore(Panels* panels, const QString& root, Environment environment, QObject* parent)
    : QObject(parent), m_panels(panels), m_root(root.isEmpty() ? defaultRoot() : root),
      m_environment(std::move(environment)) {
    // The scan holds one thread for up to its time limit; filtering and reading must not queue
    // behind it, also on a machine with a single core.
    m_pool.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
    m_scanPool.setMaxThreadCount(1);
    m_cachePool.setMaxThreadCount(1);

    m_searchDelay.setSingleShot(true);
    // A coarse timer may fire up to 5% early, before the user has paused typing.
    m_searchDelay.setTimerType(Qt::PreciseTimer);
    m_searchDelay.setInterval(m_environment.searchDelay);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] {
        if (!m_delayedRefresh)
            return;
        RefreshInputs inputs = std::move(*m_delayedRefresh);
        m_delayedRefresh.reset();
        startRefresh(std::move(inputs), m_refreshGeneration);
    });

    // A save that was interrupted (the program killed between writing and renaming) leaves its
    // temporary file; nothing else would ever remove it.
    LibraryFile(m_root).removeLeftovers();
    CatalogFile(m_root).removeLeftovers();
    ScanRecords::removeLeftovers(m_root);
    readLibrary();
    // A library the terminal commands import while the window is open is taken in at once, so the
    // window's next save does not write over it.
    connect(&m_dataFolderWatcher, &QFileSystemWatcher::directoryChanged, this, &GroveStore::reloadChangedLibrary);
    if (QFileInfo(m_root).isDir())
        m_dataFolderWatcher.addPath(m_root);
    // The cached catalog is read in the background while the window is being built; it is shown, and
    // the first scan starts, from the event loop.
    boot();
}

GroveStore::~GroveStore() {
    if (m_startupRead) {
        // The read may outlive this store (its starter holds it too): it must not report here.
        QMutexLocker lock(&m_startupRead->mutex);
        m_startupRead->store = nullptr;
    }
    if (m_scanStop)
        m_scanStop->request_stop();
    m_closing.request_stop();
    // Tasks post their results to this object; it has to outlive them.
    m_scanPool.waitForDone();
    m_cachePool.waitForDone();
    m_pool.waitForDone();
}

QString GroveStore::defaultRoot() {
    // ~/Library/Application Support on macOS, $XDG_DATA_HOME (~/.local/share) on Linux.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Toolgrove"_s;
}

void GroveStore::runInBackground(std::function<void()> work) {
    startInPool(m_pool, std::move(work));
}

void GroveStore::startInPool(QThreadPool& pool, std::function<void()> work) {
    if (m_holdingWork) {
        m_heldWork.append([&pool, work = std::move(work)] { pool.start(new BackgroundTask(work)); });
        return;
    }
    pool.start(new BackgroundTask(std::move(work)));
}

void GroveStore::windowPainted() {
    if (!m_holdingWork)
        return;
    m_holdingWork = false;
    for (const std::function<void()>& work : std::exchange(m_heldWork, {}))
        work();
}

// Setters of the observable state.

void GroveStore::setCommands(const QList<CommandRecord>& commands) {
    m_commands = commands;
    ++m_commandsVersion;
    emit commandsChanged();
}

void GroveStore::setResults(const QList<CommandRecord>& results, qsizetype matchedCount) {
    m_results = results;
    m_matchedCount = matchedCount;
    emit resultsChanged();
}

void GroveStore::setScanning(bool scanning) {
    m_scanning = scanning;
    emit scanningChanged();
}

void GroveStore::setFiltering(bool filtering) {
    m_filtering = filtering;
    emit filteringChanged();
}

void GroveStore::setProgress(const QString& progress) {
    m_progress = progress;
    emit progressChanged();
}

void GroveStore::setScan(const std::optional<ScanResult>& scan) {
    m_scan = scan;
    emit scanChanged();
}

void GroveStore::setError(const QString& error) {
    m_error = error;
    emit errorChanged();
}

void GroveStore::addNotice(const QString& notice) {
    setError(m_error ? *m_error + u'\n' + notice : notice);
}

void GroveStore::setManualText(const QString& text) {
    m_manualText = text;
    emit manualTextChanged();
}
