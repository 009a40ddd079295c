#include "store/GroveStore.h"

#include "CatalogPersistence.h"
#include "CoreError.h"
#include "DescriptionPackage.h"
#include "store/Panels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRunnable>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <exception>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_THREAD__)
#define TOOLGROVE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOOLGROVE_THREAD_SANITIZER 1
#endif
#endif
#if defined(TOOLGROVE_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// One piece of the store's background work. The pool passes it to a worker through Qt's own locks,
// which ThreadSanitizer cannot see when Qt itself is not instrumented; in such a build the two marks
// tell it that everything done before the hand-over happens before the work runs.
class BackgroundTask final : public QRunnable {
public:
    explicit BackgroundTask(std::function<void()> work) : m_work(std::move(work)) {
#if defined(TOOLGROVE_THREAD_SANITIZER)
        __tsan_release(this);
#endif
    }

    void run() override {
#if defined(TOOLGROVE_THREAD_SANITIZER)
        __tsan_acquire(this);
#endif
        m_work();
    }

private:
    std::function<void()> m_work;
};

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

// The user-facing text of a failure: the core's own errors carry Chinese; anything else from the
// library is English and is not shown as it stands.
QString describe(const std::exception& failure) {
    if (dynamic_cast<const CoreError*>(&failure))
        return QString::fromUtf8(failure.what());
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return u"内存不足。"_s;
    return u"未知错误。"_s;
}

const QStringList dataFiles{u"library.json"_s, u"catalog.json"_s};

} // namespace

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
    CatalogPersistence::removeLeftovers(m_root, dataFiles);
    readLibrary();
    // A library the terminal commands import while the window is open is taken in at once, so the
    // window's next save does not write over it.
    connect(&m_dataFolderWatcher, &QFileSystemWatcher::directoryChanged, this, &GroveStore::reloadChangedLibrary);
    if (QFileInfo(m_root).isDir())
        m_dataFolderWatcher.addPath(m_root);
    QMetaObject::invokeMethod(this, &GroveStore::boot, Qt::QueuedConnection);
}

GroveStore::~GroveStore() {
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
    m_pool.start(new BackgroundTask(std::move(work)));
}

QString GroveStore::libraryFile() const {
    return QDir(m_root).filePath(u"library.json"_s);
}
QString GroveStore::catalogFile() const {
    return QDir(m_root).filePath(u"catalog.json"_s);
}

// -- Start-up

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

// -- Scan cycle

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

// -- View state

void GroveStore::setNavigation(const GroveNavigation& navigation) {
    const bool changed = navigation != m_navigation;
    m_navigation = navigation;
    emit navigationChanged();
    if (changed)
        setQuery(QString());
    refresh(false);
}

void GroveStore::setSearchEverywhere(bool searchEverywhere) {
    m_searchEverywhere = searchEverywhere;
    emit searchEverywhereChanged();
    refresh(false);
}

void GroveStore::setQuery(const QString& query) {
    m_query = query;
    emit queryChanged();
    refresh(true);
}

void GroveStore::setSource(const QString& source) {
    m_source = source;
    emit sourceChanged();
    refresh(false);
}

void GroveStore::setOrder(CatalogOrder order) {
    m_order = order;
    emit orderChanged();
    refresh(false);
}

void GroveStore::setSelection(const std::optional<QString>& selection) {
    m_selection = selection;
    emit selectionChanged();
}

void GroveStore::clearError() {
    m_error.reset();
    emit errorChanged();
}

std::optional<CommandRecord> GroveStore::selected() const {
    if (!m_selection)
        return std::nullopt;
    for (const CommandRecord& record : m_commands) {
        if (record.name == *m_selection)
            return record;
    }
    return std::nullopt;
}

QString GroveStore::title() const {
    switch (m_navigation.kind()) {
    case GroveNavigation::Kind::all:
        return u"全部命令"_s;
    case GroveNavigation::Kind::favorites:
        return u"我的收藏"_s;
    case GroveNavigation::Kind::category:
        return ::title(*m_navigation.category());
    case GroveNavigation::Kind::group:
        for (const CommandGroup& group : m_library.groups) {
            if (group.id == *m_navigation.groupId())
                return group.name;
        }
        return u"自定义分组"_s;
    }
    return {};
}

qsizetype GroveStore::favoriteCount() const {
    return std::count_if(m_commands.cbegin(), m_commands.cend(),
                         [&](const CommandRecord& record) { return m_library.favorites.contains(record.name); });
}

qsizetype GroveStore::groupCount(const CommandGroup& group) const {
    return std::count_if(m_commands.cbegin(), m_commands.cend(),
                         [&](const CommandRecord& record) { return group.members.contains(record.name); });
}

void GroveStore::refresh(bool debounce) {
    // A newer refresh supersedes every earlier one, pending or computing.
    const quint64 generation = ++m_refreshGeneration;
    m_searchDelay.stop();
    m_delayedRefresh.reset();
    if (!m_index)
        return;
    setFiltering(true);
    RefreshInputs inputs = captureRefreshInputs();
    if (debounce) {
        m_delayedRefresh = std::move(inputs);
        m_searchDelay.start();
    } else {
        startRefresh(std::move(inputs), generation);
    }
}

GroveStore::RefreshInputs GroveStore::captureRefreshInputs() const {
    RefreshInputs inputs;
    inputs.index = m_index;
    inputs.query = m_query;
    if (m_source != allSources)
        inputs.source = m_source;
    inputs.order = m_order;
    // A query (blanks included) searches the whole catalog when the user asked for that.
    if (!m_query.isEmpty() && m_searchEverywhere)
        return inputs;
    switch (m_navigation.kind()) {
    case GroveNavigation::Kind::all:
        break;
    case GroveNavigation::Kind::favorites:
        inputs.members = m_library.favorites;
        break;
    case GroveNavigation::Kind::category:
        inputs.category = m_navigation.category();
        break;
    case GroveNavigation::Kind::group: {
        const auto group =
            std::find_if(m_library.groups.cbegin(), m_library.groups.cend(),
                         [&](const CommandGroup& candidate) { return candidate.id == m_navigation.groupId(); });
        inputs.members = group != m_library.groups.cend() ? group->members : QSet<QString>();
        break;
    }
    }
    return inputs;
}

void GroveStore::startRefresh(RefreshInputs inputs, quint64 generation) {
    runInBackground([this, inputs = std::move(inputs), generation] {
        const bool searching = !inputs.query.trimmed().isEmpty();
        QList<CommandRecord> list =
            searching ? inputs.index->search().filter(inputs.query, inputs.category, inputs.source, inputs.members)
                      : inputs.index->unsearched(inputs.category, inputs.source, inputs.members);
        CatalogOrders::sort(list, inputs.order, priorities);
        QMetaObject::invokeMethod(
            this, [this, generation, list] { applyRefresh(generation, list); }, Qt::QueuedConnection);
        // The index is ready before the first keystroke needs it.
        if (!searching)
            inputs.index->search();
    });
}

void GroveStore::applyRefresh(quint64 generation, const QList<CommandRecord>& list) {
    if (generation != m_refreshGeneration)
        return; // superseded: the refresh that replaced it writes the list
    setResults(list);
    setFiltering(false);
    const bool listed = m_selection && std::any_of(m_results.cbegin(), m_results.cend(),
                                                   [&](const CommandRecord& r) { return r.name == *m_selection; });
    if (!listed) {
        setSelection(m_results.isEmpty() ? std::nullopt : std::optional(m_results.constFirst().name));
    }
}

void GroveStore::rebuildIndex() {
    QMap<CommandCategory, qsizetype> counts;
    for (const CommandRecord& record : std::as_const(m_commands))
        ++counts[record.categoryIn(m_library)];
    m_categoryCounts = counts;
    emit categoryCountsChanged();

    const bool newCatalog = !m_index || m_indexedVersion != m_commandsVersion;
    if (newCatalog) {
        // The sources depend on the commands alone.
        QSet<QString> sources;
        for (const CommandRecord& record : std::as_const(m_commands))
            sources.insert(record.source());
        m_sourceValues = QStringList(sources.cbegin(), sources.cend());
        std::sort(m_sourceValues.begin(), m_sourceValues.end(), CatalogOrders::nameLess);
    }
    emit sourceValuesChanged();

    // The search text depends on the commands, the notes and the category overrides alone, so a
    // change of favorites, groups or directories keeps the index. Unchanged maps share their data,
    // which makes these comparisons cheap. A new index is built by the refresh, in the background.
    if (newCatalog || m_indexedNotes != m_library.notes || m_indexedCategories != m_library.categories) {
        m_index = std::make_shared<SearchIndex>(m_commands, m_library);
        m_indexedVersion = m_commandsVersion;
        m_indexedNotes = m_library.notes;
        m_indexedCategories = m_library.categories;
    }
    refresh(false);
}

// -- Library actions

void GroveStore::keepDamagedLibrary() const {
    const QString path = libraryFile();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return; // removed meanwhile, or a pipe or folder: nothing to keep
    const QDir folder(m_root);
    QString name = u"library.damaged.json"_s;
    for (int number = 2; folder.exists(name); ++number)
        name = u"library.damaged-%1.json"_s.arg(number);
    // A second name for the same file needs no reading, also of one too large to load; where the
    // file system has no hard links, a copy.
    const QByteArray copy = QFile::encodeName(folder.filePath(name));
    if (::link(QFile::encodeName(path).constData(), copy.constData()) != 0)
        CatalogPersistence::writeAtomically(folder.filePath(name), CatalogPersistence::readAll(path),
                                            CatalogPersistence::Privacy::personal);
}

std::optional<QString> GroveStore::saveLibrary() {
    try {
        // The library that could not be read at start-up is kept under another name before the
        // first save replaces it; without that copy nothing is written.
        if (m_keepDamagedLibrary) {
            keepDamagedLibrary();
            m_keepDamagedLibrary = false;
        }
        CatalogPersistence::save(m_library, libraryFile());
        m_libraryStamp = libraryStamp();
        if (!m_dataFolderWatcher.directories().contains(m_root))
            m_dataFolderWatcher.addPath(m_root);
    } catch (const std::exception& failure) {
        return u"分组保存失败："_s + describe(failure);
    }
    return std::nullopt;
}

void GroveStore::persist() {
    // On failure the change stays in memory; the next successful save writes it.
    if (const auto failure = saveLibrary())
        setError(*failure);
    rebuildIndex();
}

void GroveStore::changeLibrary(const std::function<void(LibraryState&)>& edit) {
    edit(m_library);
    emit libraryChanged();
}

void GroveStore::updateLibrary(const std::function<void(LibraryState&)>& edit) {
    changeLibrary(edit);
    persist();
}

void GroveStore::toggleFavorite(const QString& name) {
    updateLibrary([&](LibraryState& library) {
        if (!library.favorites.remove(name))
            library.favorites.insert(name);
    });
}

void GroveStore::createGroup(const QString& name) {
    if (name.trimmed().isEmpty())
        return;
    QUuid id;
    changeLibrary([&](LibraryState& library) { id = library.createGroup(name); });
    setNavigation(GroveNavigation::ofGroup(id));
    persist();
}

void GroveStore::deleteGroup(const QUuid& id) {
    changeLibrary([&](LibraryState& library) { library.deleteGroup(id); });
    if (m_navigation.groupId() == id)
        setNavigation(GroveNavigation::all());
    persist();
}

void GroveStore::setNote(const QString& note, const QString& command) {
    const QString trimmed = note.trimmed();
    updateLibrary([&](LibraryState& library) {
        if (trimmed.isEmpty())
            library.notes.remove(command);
        else
            library.notes.insert(command, trimmed);
    });
}

void GroveStore::addScanDirectory() {
    const auto folders = m_panels ? m_panels->chooseFolders(u"添加命令安装目录"_s, u"添加目录"_s) : std::nullopt;
    if (!folders)
        return;
    changeLibrary([&](LibraryState& library) {
        for (const QString& folder : *folders) {
            // Built anew for every folder, so a folder chosen twice is added once.
            const QStringList known = m_environment.defaultDirectories() + library.additionalDirectories;
            if (!known.contains(folder))
                library.additionalDirectories.append(folder);
        }
    });
    // Also when nothing was new: the user asked for a scan of these folders.
    persist();
    rescan();
}

void GroveStore::removeScanDirectory(const QString& path) {
    updateLibrary([&](LibraryState& library) { library.additionalDirectories.removeAll(path); });
    rescan();
}

// -- Description exchange

void GroveStore::importDescriptions() {
    const auto path = m_panels ? m_panels->openJsonFile(u"导入命令说明库"_s) : std::nullopt;
    if (!path || path->isEmpty())
        return;
    LibraryState merged = m_library;
    try {
        // The size is checked before anything is read. A file whose size the file system cannot
        // tell (a pipe, a device) is read only one byte past the limit, which the merge refuses.
        const QFileInfo info(*path);
        if (info.exists() && info.size() > DescriptionPackage::maxBytes)
            throw DescriptionError::tooLarge();
        merged.importDescriptions(CatalogPersistence::readAll(*path, DescriptionPackage::maxBytes + 1));
    } catch (const std::exception& failure) {
        setError(u"导入失败，原说明保留："_s + describe(failure));
        return;
    }
    m_library = std::move(merged);
    emit libraryChanged();

    const QString notice = u"说明库已合并。同名说明以导入内容为准；收藏和分组保持不变。"_s;
    const auto failure = saveLibrary();
    rebuildIndex();
    // A failed save must not hide behind the success notice: both are shown.
    setError(failure ? *failure + u'\n' + notice : notice);
}

void GroveStore::exportDescriptions() {
    const auto path = m_panels ? m_panels->saveJsonFile(u"导出自定义命令说明"_s, u"我的命令说明.json"_s) : std::nullopt;
    if (!path || path->isEmpty())
        return;
    try {
        const DescriptionExport exported = m_library.exportDescriptions();
        CatalogPersistence::writeAtomically(*path, exported.bytes);
        // Left out is said, never silent: those descriptions did not reach the file.
        if (const QString notice = exported.notice(); !notice.isEmpty())
            setError(u"说明库已导出，但部分说明未导出："_s + notice);
    } catch (const std::exception& failure) {
        setError(u"导出失败："_s + describe(failure));
    }
}

// -- Manual reading

void GroveStore::readManual(const CommandRecord& command) {
    const quint64 reading = ++m_manualGeneration;
    if (!command.manualPath) {
        setManualText(u"本机未找到该命令的手册。"_s);
        return;
    }
    setManualText(u"正在读取本地手册…"_s);
    runInBackground([this, reading, path = *command.manualPath, render = m_environment.renderManual,
                     stop = m_closing.get_token()] {
        const QString text = render(path, stop);
        QMetaObject::invokeMethod(
            this,
            [this, reading, text] {
                if (reading == m_manualGeneration) // a later reading replaced this one
                    setManualText(text);
            },
            Qt::QueuedConnection);
    });
}

// -- Setters of the observable state

void GroveStore::setCommands(const QList<CommandRecord>& commands) {
    m_commands = commands;
    ++m_commandsVersion;
    emit commandsChanged();
}

void GroveStore::setResults(const QList<CommandRecord>& results) {
    m_results = results;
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

void GroveStore::setManualText(const QString& text) {
    m_manualText = text;
    emit manualTextChanged();
}
