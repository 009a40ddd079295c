#include "CommandScanner.h"

#include "LocalVolume.h"
#include "ManualReader.h"
#include "Reference.h"
#include "SafeProcess.h"
#include "Text.h"
#include "UnixHandles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace CommandScanner {

namespace {

constexpr qsizetype maxDirectories = 128;
constexpr qsizetype maxWarningsBeforePermission = 9; // a permission warning needs at most 9 before it
constexpr qint64 pauseEvery = 128;
constexpr auto pause = std::chrono::milliseconds(1);
constexpr qint64 summaryBudget = 16'777'216;
constexpr qint64 summaryCharge = 8192;

namespace Status {
const QString scanned = u"已扫描"_s;
const QString stopped = u"达到扫描上限或已停止"_s;
const QString missing = u"目录不存在"_s;
const QString network = u"网络卷已跳过"_s;
const QString duplicate = u"重复目录"_s;
const QString unreadable = u"无法读取"_s;
} // namespace Status

const QString stoppedWarning = u"用户已停止扫描。"_s;

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Splits at every line-break character, keeping empty pieces.
QStringList splitLines(const QString& text) {
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            result.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    result.append(text.mid(start));
    return result;
}

// The lines of a UTF-8 text file; nothing when it cannot be read or is not UTF-8.
QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto text = Text::decodeUtf8(file.readAll());
    return text ? splitLines(*text) : QStringList();
}

// Redundant separators, a trailing separator, "." and ".." removed; links are not resolved.
QString standardized(const QString& path) {
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"."_s)
            continue;
        if (part == u".."_s) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return u'/' + parts.join(u'/');
}

// Sorts by code point. UTF-16 order would differ for characters above U+FFFF against U+E000..U+FFFF;
// the byte order of UTF-8 is the code-point order.
void sortByCodePoint(QStringList& texts) {
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(static_cast<size_t>(texts.size()));
    for (QString& text : texts)
        keyed.emplace_back(text.toUtf8(), std::move(text));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts[i] = std::move(keyed[static_cast<size_t>(i)].second);
}

// What a failed status query means for the entry: only missing permission is reported.
bool isPermissionFailure(int error) {
    return error == EACCES || error == EPERM;
}

bool existsAt(const QByteArray& path) {
    struct stat status {};
    if (::stat(path.constData(), &status) == 0)
        return true;
    // Missing permission to look does not prove absence; opening the folder will tell.
    return !(errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG);
}

QByteArray resolved(const QByteArray& path, const QString& text) {
    char buffer[PATH_MAX];
    if (::realpath(path.constData(), buffer))
        return QByteArray(buffer);
    return QFile::encodeName(standardized(text));
}

QString stopWarning(const ScanLimits& limits) {
    // The integer part of the seconds; clamped so that a huge or odd value cannot overflow.
    double seconds = std::isfinite(limits.maxSeconds) ? std::trunc(limits.maxSeconds) : 0;
    seconds = std::clamp(seconds, -9.0e15, 9.0e15);
    return u"扫描已停止：最多检查 "_s + QString::number(limits.maxEntries) + u" 个目录项，最多 "_s +
           QString::number(static_cast<qint64>(seconds)) + u" 秒。未完成的范围请查看覆盖报告。"_s;
}

QStringList builtinNames(std::stop_token stop) {
    const QString output =
        SafeProcess::output(u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, u"print -rl -- ${(ok)builtins}"_s}, 2, std::move(stop));
    QStringList names;
    for (const QString& line : splitLines(output)) {
        if (!line.isEmpty())
            names.append(line);
    }
    return names;
}

// What the execute test needs to know of the folder being read.
struct Folder {
    uid_t user = 0; // the effective user of the scan
    dev_t device = 0;
    bool allowsExecution = false; // known to lie on a mount without "noexec"
    bool searchable = false;      // the status of its entries can be asked for

    static Folder of(int fd) {
        Folder folder;
        folder.user = ::geteuid();
        struct stat status {};
        struct statvfs volume {};
        if (::fstat(fd, &status) == 0 && ::fstatvfs(fd, &volume) == 0) {
            folder.device = status.st_dev;
            folder.allowsExecution = (volume.f_flag & ST_NOEXEC) == 0;
        }
        folder.searchable = ::fstatat(fd, ".", &status, 0) == 0;
        return folder;
    }
};

// Whether the current user may execute the regular file `name` of the folder open at `fd`.
bool mayExecute(int fd, const char* name, const struct stat& status, const Folder& folder) {
    if ((status.st_mode & 0111) == 0)
        return false; // nobody may run a file without any execute bit, the superuser included
    // For the file's owner the owner's bits decide (access control lists do not apply to the owner),
    // as long as the file lies on the folder's own, executable mount. Anyone else asks the system,
    // which knows the groups, the access control lists and the mount options; so does the superuser,
    // who may run a file with any execute bit.
    if (status.st_uid == folder.user && folder.user != 0 && folder.allowsExecution && status.st_dev == folder.device)
        return (status.st_mode & S_IXUSR) != 0;
    return ::faccessat(fd, name, X_OK, AT_EACCESS) == 0;
}

struct FoundCommand {
    QString name;
    QStringList paths;
    bool isBuiltin;
};

// The state of one scan's directory loop.
class DirectoryReader {
public:
    DirectoryReader(const ScanLimits& limits, Clock::time_point start, const std::stop_token& stop,
                    QStringList& warnings)
        : m_limits(limits), m_start(start), m_stop(stop), m_warnings(warnings) {}

    // Reads one opened directory; false when a limit or cancellation stopped it before its end.
    bool read(DIR* dir, const QString& path, qint64& executables) {
        const int fd = ::dirfd(dir);
        const Folder folder = Folder::of(fd);
        QString prefix = path;
        while (prefix.size() > 1 && prefix.endsWith(u'/'))
            prefix.chop(1);
        if (!prefix.endsWith(u'/'))
            prefix += u'/';
        const auto folderIndex = static_cast<qint32>(m_prefixes.size());
        m_prefixes.append(prefix);
        while (true) {
            const dirent* entry = ::readdir(dir);
            if (!entry)
                return true; // the end, or a read error that ends the listing alike
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (m_stop.stop_requested() || m_entries >= m_limits.maxEntries || elapsed() >= m_limits.maxSeconds)
                return false;
            if (++m_entries % pauseEvery == 0)
                std::this_thread::sleep_for(pause); // leave the processor to the rest of the machine
            if (name[0] == '.')
                continue;
#if defined(_DIRENT_HAVE_D_TYPE) || defined(Q_OS_DARWIN)
            // Folders, devices, pipes and sockets are what they are, link or not: no status needed. In
            // a folder that may be listed but not searched, asking is what finds the permission problem.
            if (folder.searchable && entry->d_type != DT_UNKNOWN && entry->d_type != DT_REG &&
                entry->d_type != DT_LNK)
                continue;
#endif
            const QByteArrayView bytes(name);
            // A name that is not UTF-8 cannot be stored or typed as text; it is counted and skipped.
            if (!Text::isValidUtf8(bytes))
                continue;
#if defined(_DIRENT_HAVE_D_TYPE) || defined(Q_OS_DARWIN)
            // A regular file of a folder the scan may search: the system's execute test alone gives
            // the answer mayExecute() would (it knows the owner, the groups, the access control lists
            // and the mount), without a status query first.
            if (entry->d_type == DT_REG && folder.searchable) {
                if (::faccessat(fd, name, X_OK, AT_EACCESS) == 0) {
                    keep(bytes, folderIndex);
                    ++executables;
                }
                continue;
            }
#endif
            struct stat status {};
            if (::fstatat(fd, name, &status, 0) != 0) {
                if (isPermissionFailure(errno) && m_warnings.size() <= maxWarningsBeforePermission)
                    m_warnings.append(u"系统权限保护，无法检查："_s + prefix + QString::fromUtf8(bytes));
                continue;
            }
            if (!S_ISREG(status.st_mode) || !mayExecute(fd, name, status, folder))
                continue;
            keep(bytes, folderIndex);
            ++executables;
        }
    }

    double elapsed() const {
        return std::chrono::duration<double>(Clock::now() - m_start).count();
    }

    // Only the bytes are kept while reading; texts are made once per name when the records are built.
    void keep(QByteArrayView name, qint32 folder) {
        m_found.push_back({static_cast<qint32>(m_names.size()), static_cast<qint32>(name.size()), folder});
        m_names.append(name);
    }

    // Every name found, with the builtins, in code-point order; each with its paths in directory order.
    std::vector<FoundCommand> commands(const QSet<QString>& builtins) {
        for (const QString& builtin : builtins) {
            const QByteArray bytes = builtin.toUtf8();
            m_found.push_back({static_cast<qint32>(m_names.size()), static_cast<qint32>(bytes.size()), -1});
            m_names.append(bytes);
        }
        const auto nameOf = [this](const Found& found) {
            return QByteArrayView(m_names.constData() + found.name, found.length);
        };
        // The byte order of UTF-8 is the code-point order; a stable sort keeps each name's paths
        // in the order of their directories.
        std::stable_sort(m_found.begin(), m_found.end(),
                         [&](const Found& a, const Found& b) { return nameOf(a).compare(nameOf(b)) < 0; });
        std::vector<FoundCommand> commands;
        for (size_t i = 0; i < m_found.size();) {
            const QByteArrayView name = nameOf(m_found[i]);
            FoundCommand command{QString::fromUtf8(name), {}, false};
            for (; i < m_found.size() && nameOf(m_found[i]) == name; ++i) {
                if (m_found[i].folder < 0)
                    command.isBuiltin = true;
                else
                    command.paths.append(m_prefixes[m_found[i].folder] + command.name);
            }
            commands.push_back(std::move(command));
        }
        return commands;
    }

private:
    const ScanLimits& m_limits;
    Clock::time_point m_start;
    const std::stop_token& m_stop;
    QStringList& m_warnings;
    qint64 m_entries = 0;
    // An executable found: its name's bytes in m_names and the folder it lies in (-1: a builtin).
    struct Found {
        qint32 name;
        qint32 length;
        qint32 folder;
    };
    std::vector<Found> m_found;
    QByteArray m_names;
    QStringList m_prefixes; // each folder read, spelled as given and ending in "/"
};

} // namespace

QStringList defaultDirectories() {
    return defaultDirectoriesFrom(qEnvironmentVariable("PATH"), u"/etc/paths"_s, u"/etc/paths.d"_s, QDir::homePath());
}

QStringList defaultDirectoriesFrom(const QString& pathVariable, const QString& pathsFile, const QString& pathsFolder,
                                   const QString& home) {
    QStringList candidates = pathVariable.split(u':');
    candidates += fileLines(pathsFile);
    QStringList names =
        QDir(pathsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    sortByCodePoint(names);
    for (const QString& name : std::as_const(names))
        candidates += fileLines(pathsFolder + u'/' + name);
    candidates += {u"/opt/homebrew/bin"_s,  u"/opt/homebrew/sbin"_s,
                   u"/usr/local/bin"_s,     u"/usr/local/sbin"_s,
                   u"/usr/bin"_s,           u"/bin"_s,
                   u"/usr/sbin"_s,          u"/sbin"_s,
                   home + u"/.local/bin"_s, home + u"/.cargo/bin"_s,
                   home + u"/go/bin"_s};

    QStringList result;
    QSet<QString> seen;
    for (const QString& candidate : std::as_const(candidates)) {
        if (!candidate.startsWith(u'/'))
            continue;
        const QString key = standardized(candidate);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(candidate);
    }
    return result;
}

ScanResult scan(const QStringList& directories, bool includeBuiltins, const ScanLimits& limits,
                const Progress& progress, std::stop_token stop) {
    return scanWithManualRoots(directories, includeBuiltins, limits, progress, std::move(stop),
                               ManualReader::standardRoots());
}

ScanResult scanWithManualRoots(const QStringList& directories, bool includeBuiltins, const ScanLimits& limits,
                               const Progress& progress, std::stop_token stop, const QStringList& manualRoots) {
    const auto start = Clock::now();
    ScanResult result;
    const QStringList processed = directories.mid(0, maxDirectories);
    if (directories.size() > maxDirectories)
        result.warnings.append(u"扫描目录超过 128 个，仅处理前 128 个目录。"_s);

    const QHash<QString, QString> manuals = ManualReader::indexFromRoots(processed, manualRoots, stop);

    DirectoryReader reader(limits, start, stop, result.warnings);
    QSet<QByteArray> readFolders;
    for (qsizetype position = 0; position < processed.size(); ++position) {
        const QString& directory = processed[position];
        if (stop.stop_requested()) {
            result.warnings.append(stoppedWarning);
            break;
        }
        const QByteArray native = QFile::encodeName(directory);
        if (!existsAt(native)) {
            result.coverage.append({directory, Status::missing, 0});
            continue;
        }
        if (!LocalVolume::isLocal(native)) {
            result.warnings.append(u"已跳过网络卷："_s + directory);
            result.coverage.append({directory, Status::network, 0});
            continue;
        }
        const QByteArray real = resolved(native, directory);
        if (readFolders.contains(real)) {
            result.coverage.append({directory, Status::duplicate, 0});
            continue;
        }
        readFolders.insert(real);
        const DirectoryHandle handle(native);
        if (!handle.get()) {
            result.warnings.append(u"无法读取目录："_s + directory);
            result.coverage.append({directory, Status::unreadable, 0});
            continue;
        }
        qint64 executables = 0;
        const bool complete = reader.read(handle.get(), directory, executables);
        result.coverage.append({directory, complete ? Status::scanned : Status::stopped, executables});
        if (progress)
            progress(position + 1, processed.size());
        if (!complete) {
            result.warnings.append(stopWarning(limits));
            break;
        }
    }

    QSet<QString> builtins;
    if (includeBuiltins && !stop.stop_requested()) {
        const QStringList names = builtinNames(stop);
        builtins = QSet<QString>(names.begin(), names.end());
    }

    const std::vector<FoundCommand> found = reader.commands(builtins);
    // Summaries are read in two batches spread over the cores, each page charged against one budget:
    // first for the commands whose purpose depends on their page, then, with what the budget has
    // left, for the commands the library describes (their page's own words only serve the search).
    qint64 budget = summaryBudget;
    const auto keepReading = [&] { return !stop.stop_requested() && reader.elapsed() < limits.maxSeconds; };
    const auto pagesWithinBudget = [&](const QList<qsizetype>& indexes, const auto& pageOf) {
        QStringList pages;
        for (const qsizetype index : indexes) {
            if (budget <= 0)
                break;
            pages.append(pageOf(index));
            budget -= summaryCharge;
        }
        return pages;
    };
    QList<qsizetype> undescribed; // into `found`: a page and no library purpose
    QList<qsizetype> described;   // into result.commands: records the library describes that have a page
    QList<std::optional<QString>> manualPaths;
    manualPaths.reserve(static_cast<qsizetype>(found.size()));
    std::vector<bool> known(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const auto page = manuals.constFind(found[i].name);
        manualPaths.append(page == manuals.constEnd() ? std::nullopt : std::optional<QString>(*page));
        known[i] = manualPaths.constLast() && Reference::purpose(found[i].name);
        if (manualPaths.constLast() && !known[i])
            undescribed.append(manualPaths.size() - 1);
    }
    const QStringList undescribedPages =
        keepReading() ? pagesWithinBudget(undescribed, [&](qsizetype index) { return *manualPaths[index]; })
                      : QStringList();
    const QList<std::optional<QString>> undescribedSummaries = ManualReader::summaries(undescribedPages, keepReading);

    result.commands.reserve(static_cast<qsizetype>(found.size()));
    qsizetype nextSummary = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        const auto& [name, paths, isBuiltin] = found[i];
        const std::optional<QString>& manualPath = manualPaths[static_cast<qsizetype>(i)];
        std::optional<QString> manualSummary;
        if (nextSummary < undescribedSummaries.size() && undescribed[nextSummary] == static_cast<qsizetype>(i))
            manualSummary = undescribedSummaries[nextSummary++];
        else if (known[i])
            described.append(result.commands.size());
        result.commands.append(CommandRecord::make(name, paths, manualSummary, manualPath, isBuiltin));
    }
    if (keepReading()) {
        const QStringList describedPages =
            pagesWithinBudget(described, [&](qsizetype index) { return *result.commands[index].manualPath; });
        const QList<std::optional<QString>> describedSummaries = ManualReader::summaries(describedPages, keepReading);
        for (qsizetype i = 0; i < describedSummaries.size(); ++i)
            result.commands[described[i]].manualSummary = describedSummaries[i];
    }

    result.directoryCount =
        std::count_if(result.coverage.cbegin(), result.coverage.cend(),
                      [](const DirectoryCoverage& entry) { return entry.status == Status::scanned; });
    result.elapsed = reader.elapsed();
    result.scannedAt = QDateTime::currentDateTimeUtc();
    return result;
}

bool cutShort(const ScanResult& result) {
    return result.warnings.contains(stoppedWarning) ||
           std::any_of(result.coverage.cbegin(), result.coverage.cend(),
                       [](const DirectoryCoverage& entry) { return entry.status == Status::stopped; });
}

} // namespace CommandScanner
