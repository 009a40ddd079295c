#include "store/GroveStore.h"
#include "store/GroveStoreInternal.h"

#include "CatalogFile.h"
#include "CoreError.h"
#include "DataMessages.h"
#include "LibraryFile.h"
#include "ScanRecords.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

using StoreInternal::BackgroundTask;
using StoreInternal::firstScreenRows;

// Start-up: the library, then the cached catalog, then the first scan.

void GroveStore::readLibrary() {
    const LibraryFile file(m_root);
    try {
        const std::optional<QByteArray> stamp = file.stamp();
        if (std::optional<LibraryState> loaded = file.load()) {
            m_library = std::move(*loaded);
            m_libraryStamp = stamp;
        }
    } catch (const std::exception& failure) {
        // The damaged file stays; the first library save copies it aside before replacing it.
        m_error = DataMessages::libraryUnreadable + CoreError::describe(failure);
    }
}

void GroveStore::reloadChangedLibrary() {
    const LibraryFile file(m_root);
    const std::optional<QByteArray> stamp = file.stamp();
    if (!stamp || stamp == m_libraryStamp || stamp == m_unreadableLibraryStamp)
        return; // gone, what this store wrote itself, or a damaged file already seen
    try {
        std::optional<LibraryState> loaded = file.load();
        m_libraryStamp = stamp;
        if (!loaded || *loaded == m_library)
            return;
        m_library = std::move(*loaded);
    } catch (const std::exception&) {
        // Half a file cannot appear (saves are atomic); a damaged one is set aside by the next
        // save, exactly as one found at start-up.
        m_unreadableLibraryStamp = stamp;
        return;
    }
    emit libraryChanged();
    rebuildIndex();
    refreshPurposes();
}

GroveStore::CachedState GroveStore::readCachedState(const QString& root, const CatalogLoader& load,
                                                    CatalogOrder order) {
    CachedState cached;
    cached.stamp = CatalogFile(root).stamp();
    try {
        cached.catalog = load(root);
    } catch (const std::exception& failure) {
        cached.damage = CoreError::describe(failure);
    }
    cached.changes = ScanRecords::readChanges(root);
    cached.usage = ScanRecords::readUsage(root);
    if (cached.catalog) {
        // With the priorities that the usage just read gives the list.
        FirstScreen screen{order, cached.usage ? cached.usage->mostUsed() + priorities : priorities, {}};
        screen.records = CatalogOrders::first(cached.catalog->commands, order, screen.priorities, firstScreenRows);
        cached.firstScreen = std::move(screen);
    }
    return cached;
}

std::shared_ptr<GroveStore::StartupRead> GroveStore::readEarly(const QString& root, const Environment& environment) {
    auto read = std::make_shared<StartupRead>();
    read->root = root.isEmpty() ? defaultRoot() : root;
    read->pool.setMaxThreadCount(1);
    // The list's order at start; a store that starts in another one sorts the list itself.
    read->pool.start(new BackgroundTask([read = read.get(), load = environment.loadCatalog] {
        CachedState cached = readCachedState(read->root, load, CatalogOrder::recommended);
        QMutexLocker lock(&read->mutex);
        read->state = std::move(cached);
        read->ready.release();
        if (read->store)
            QMetaObject::invokeMethod(read->store, &GroveStore::takeCachedCatalog, Qt::QueuedConnection);
    }));
    return read;
}

std::shared_ptr<GroveStore::StartupRead> GroveStore::readEarly(const QString& root) {
    return readEarly(root, Environment{});
}

void GroveStore::boot() {
    const std::shared_ptr<StartupRead>& early = m_environment.startupRead;
    m_startupRead = early && early->root == m_root ? early : readEarly(m_root, m_environment);
    QMutexLocker lock(&m_startupRead->mutex);
    m_startupRead->store = this;
    if (m_startupRead->state)
        QMetaObject::invokeMethod(this, &GroveStore::takeCachedCatalog, Qt::QueuedConnection);
}

void GroveStore::takeCachedCatalog() {
    std::optional<CachedState> cached;
    {
        QMutexLocker lock(&m_startupRead->mutex);
        cached.swap(m_startupRead->state);
    }
    if (cached)
        showCachedCatalog(*cached);
}

void GroveStore::awaitCachedCatalog(std::chrono::milliseconds limit) {
    if (m_cacheRead || !m_startupRead->ready.tryAcquire(1, static_cast<int>(limit.count())))
        return;
    m_holdingWork = true;
    // A window that is never painted (shown minimized, say) must not keep the first scan waiting.
    QTimer::singleShot(std::chrono::seconds(1), this, &GroveStore::windowPainted);
    takeCachedCatalog();
}

void GroveStore::showCachedCatalog(const CachedState& cached) {
    m_cacheRead = true;
    if (cached.damage) {
        // The scan that follows rebuilds the catalog; its save keeps the damaged file aside first.
        m_damagedCatalogStamp = cached.stamp;
        addNotice(DataMessages::catalogDamaged + *cached.damage);
    }
    // A scan that the user started while the cache loaded may have completed first: the older
    // cache must not replace its result, nor its records.
    if (!m_scan) {
        if (!m_changes && cached.changes)
            setChanges(cached.changes);
        if (!m_usage && m_usageGeneration == 0 && cached.usage) {
            m_usage = cached.usage;
            emit usageChanged();
        }
        if (cached.catalog) {
            setScan(cached.catalog);
            setCommands(cached.catalog->commands);
            refreshNewCommands();
            // Before the index: its refresh then only sorts the rest of the list.
            if (cached.firstScreen)
                showFirstScreen(*cached.firstScreen);
            rebuildIndex();
        }
    }
    rescan();
}

// The scan cycle: a scan on its own thread, its progress, its result and the catalog cache.

void GroveStore::rescan() {
    if (m_scanning)
        return;
    setScanning(true);
    setProgress(u"正在枚举命令目录…"_s);
    const QStringList directories = m_environment.defaultDirectories() + m_library.additionalDirectories;

    m_scanStop.emplace();
    startInPool(m_scanPool, [this, directories, scan = m_environment.scan, stop = m_scanStop->get_token()] {
        // Reports are queued from this one thread, so they arrive in order and before the result.
        const auto report = [this](qsizetype position, qsizetype total) {
            const QString text = u"扫描目录 %1 / %2"_s.arg(position).arg(total);
            QMetaObject::invokeMethod(
                this, [this, text] { applyScanProgress(text); }, Qt::QueuedConnection);
        };
        const ScanResult result = scan(directories, true, CommandScanner::standardLimits, report, stop);

        QMetaObject::invokeMethod(
            this, [this, result] { finishScan(result); }, Qt::QueuedConnection);
    });
}

void GroveStore::stopScan() {
    if (!m_scanning)
        return;
    if (m_scanStop)
        m_scanStop->request_stop();
    setProgress(u"正在停止扫描…"_s);
}

void GroveStore::applyScanProgress(const QString& text) {
    // Once a stop was asked for, the stopping line stays until the worker returns.
    if (m_scanStop && !m_scanStop->stop_requested())
        setProgress(text);
}

void GroveStore::finishScan(const ScanResult& result) {
    const bool stopped = m_scanStop && m_scanStop->stop_requested();
    m_scanStop.reset();
    if (stopped) {
        // The partial result is dropped: catalog, list and cache file stay as they were.
        setScanning(false);
        setProgress(u"已停止扫描，保留上次索引。"_s);
        return;
    }
    setScan(result);
    setCommands(result.commands);
    refreshNewCommands();
    setScanning(false);
    setProgress(u"%1 个目录 · %2 秒"_s.arg(result.directoryCount).arg(QString::asprintf("%.2f", result.elapsed)));
    rebuildIndex();
    saveCatalog(result);
}

void GroveStore::saveCatalog(const ScanResult& result) {
    // One writer at a time, in the order the scans completed, so the file ends with the latest.
    m_purposeNotes = m_library.notes;
    m_cachePool.start(new BackgroundTask([this, result, root = m_root, damaged = m_damagedCatalogStamp,
                                          library = m_library, countUsage = m_usage.has_value(),
                                          generation = m_usageGeneration, history = m_environment.historySources(),
                                          closing = m_closing.get_token()] {
        std::optional<QString> failure;
        try {
            CatalogFile(root).save(result, damaged);
        } catch (const std::exception& error) {
            failure = CoreError::describe(error);
        }
        if (failure) {
            // The records beside it would fail for the same reason: one message says it.
            QMetaObject::invokeMethod(
                this, [this, message = *failure] { setError(DataMessages::catalogSaveFailed + message); },
                Qt::QueuedConnection);
            return;
        }
        const ScanRecords::Outcome outcome = ScanRecords::record(
            root, result, library, countUsage, history, ScanRecords::historyDeadline(result.elapsed), closing);
        QMetaObject::invokeMethod(
            this, [this, generation, outcome] { applyScanRecords(generation, outcome); }, Qt::QueuedConnection);
    }));
}
