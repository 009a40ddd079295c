#include "store/GroveStore.h"
#include "store/GroveStoreInternal.h"

#include "CatalogPersistence.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

using namespace Qt::Literals::StringLiterals;

using StoreInternal::BackgroundTask;
using StoreInternal::describe;

namespace {

const ScanLimits scanLimits{50'000, 20.0};

// The scan yields to the rest of the machine. Qt's thread priorities change nothing for ordinary
// threads on Linux, so there the thread's own nice value is raised instead, ten steps above the
// program's (raising it needs no privilege; the scan pool's thread does nothing else).
void lowerCurrentThreadPriority() {
#if defined(Q_OS_LINUX)
    const int target = std::min(19, ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid())) + 10);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), target);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

} // namespace

// Start-up: the library, then the cached catalog, then the first scan.

void GroveStore::readLibrary() {
    const QString path = libraryFile();
    if (!QFileInfo::exists(path))
        return;
    try {
        m_library = CatalogPersistence::load<LibraryState>(path);
        m_libraryStamp = libraryStamp();
    } catch (const std::exception& failure) {
        // The damaged file stays; the first library save copies it aside before replacing it.
        m_error = u"分组数据读取失败，原文件已保留："_s + describe(failure);
        m_keepDamagedLibrary = true;
    }
}

std::optional<QByteArray> GroveStore::libraryStamp() const {
    struct stat status {};
    if (::stat(QFile::encodeName(libraryFile()).constData(), &status) != 0)
        return std::nullopt;
    return QByteArray::number(static_cast<qulonglong>(status.st_dev)) + ':'
           + QByteArray::number(static_cast<qulonglong>(status.st_ino)) + ':'
           + QByteArray::number(static_cast<qlonglong>(status.st_size)) + ':'
           + QByteArray::number(static_cast<qlonglong>(status.st_mtim.tv_sec)) + '.'
           + QByteArray::number(static_cast<qlonglong>(status.st_mtim.tv_nsec));
}

void GroveStore::reloadChangedLibrary() {
    const std::optional<QByteArray> stamp = libraryStamp();
    if (!stamp || stamp == m_libraryStamp)
        return; // gone, or what this store wrote itself
    try {
        LibraryState loaded = CatalogPersistence::load<LibraryState>(libraryFile());
        m_libraryStamp = stamp;
        m_keepDamagedLibrary = false;
        if (loaded == m_library)
            return;
        m_library = std::move(loaded);
    } catch (const std::exception&) {
        // Half a file cannot appear (saves are atomic); a damaged one is set aside by the next
        // save, exactly as one found at start-up.
        m_keepDamagedLibrary = true;
        return;
    }
    emit libraryChanged();
    rebuildIndex();
}

void GroveStore::boot() {
    runInBackground([this, path = catalogFile(), load = m_environment.loadCatalog] {
        std::optional<ScanResult> cached;
        try {
            cached = load(path);
        } catch (...) {
            // No cache, or one that cannot be read: the catalog starts empty.
        }
        QMetaObject::invokeMethod(
            this, [this, cached] { showCachedCatalog(cached); }, Qt::QueuedConnection);
    });
}

void GroveStore::showCachedCatalog(const std::optional<ScanResult>& cached) {
    // A scan that the user started while the cache loaded may have completed first: the older
    // cache must not replace its result.
    if (cached && !m_scan) {
        setScan(cached);
        setCommands(cached->commands);
        rebuildIndex();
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
    m_scanPool.start(new BackgroundTask([this, directories, scan = m_environment.scan, stop = m_scanStop->get_token()] {
        lowerCurrentThreadPriority();

        // Reports are queued from this one thread, so they arrive in order and before the result.
        const auto report = [this](qsizetype position, qsizetype total) {
            const QString text = u"扫描目录 %1 / %2"_s.arg(position).arg(total);
            QMetaObject::invokeMethod(
                this, [this, text] { applyScanProgress(text); }, Qt::QueuedConnection);
        };
        const ScanResult result = scan(directories, true, scanLimits, report, stop);

        QMetaObject::invokeMethod(
            this, [this, result] { finishScan(result); }, Qt::QueuedConnection);
    }));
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
    setScanning(false);
    setProgress(u"%1 个目录 · %2 秒"_s.arg(result.directoryCount).arg(QString::asprintf("%.2f", result.elapsed)));
    rebuildIndex();
    saveCatalog(result);
}

void GroveStore::saveCatalog(const ScanResult& result) {
    // One writer at a time, in the order the scans completed, so the file ends with the latest.
    m_cachePool.start(new BackgroundTask([this, result, path = catalogFile()] {
        std::optional<QString> failure;
        try {
            CatalogPersistence::save(result, path);
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        if (failure) {
            QMetaObject::invokeMethod(
                this, [this, message = *failure] { setError(u"扫描完成，但缓存保存失败："_s + message); },
                Qt::QueuedConnection);
        }
    }));
}
