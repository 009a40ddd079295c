/*
 * Saves and loads the change record, the usage counts and the purposes file, each through a
 * DataFile with its own size limit. record() ties them together after a scan: it counts the
 * history, takes the data folder's lock, compares the scan with the stored changes and then writes
 * each file in its own attempt, so that one failure does not stop the others. The usage file is
 * also the switch of the counting, so its presence is tested before counts are written. The public
 * writers take the lock themselves; record() calls the helpers that expect it to be held.
 */
#include "ScanRecords.h"

#include "CatalogPersistence.h"
#include "CoreError.h"
#include "DataFile.h"
#include "DataFolderLock.h"
#include "LibraryState.h"
#include "PromptPurposes.h"
#include "ScanResult.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ScanRecords {

namespace {

// The scan's own time limit, and the least the history gets after a long scan.
constexpr qint64 leastHistoryMilliseconds = 2000;

// Each file's size limit: far above what the largest catalog gives, below what would stall a reader.
DataFile changesFile(const QString& root) {
    return DataFile(root, CatalogChanges::fileName, 20'000'000);
}
DataFile usageFile(const QString& root) {
    return DataFile(root, UsageCounts::fileName, 10'000'000);
}
DataFile purposesFile(const QString& root) {
    return DataFile(root, PromptPurposes::fileName, 20'000'000);
}

// The writes below expect the caller to hold the data folder's lock.

void writeChanges(const QString& root, const CatalogChanges& changes) {
    changesFile(root).write(Json::encode(toJson(changes)));
}

// Writing would create a missing file and so turn the counting back on. Testing for the file under
// the same lock as the write keeps a stopUsage() that ran during the count in force.
bool writeUsageLocked(const QString& root, const UsageCounts& usage) {
    const DataFile file = usageFile(root);
    if (!file.present())
        return false;
    file.write(Json::encode(toJson(usage)));
    return true;
}

void writePurposesLocked(const QString& root, const QList<CommandRecord>& commands, const LibraryState& library) {
    purposesFile(root).write(PromptPurposes::render(commands, library));
}

} // namespace

QDeadlineTimer historyDeadline(double scanSeconds) {
    // With a limit of 30 s, a scan of 12.5 s would leave 17500 ms, and one of 29 s would leave
    // 1000 ms, raised to 2000. A scan time that is not finite counts as nothing left, since
    // converting such a value to an integer is undefined.
    const double left =
        std::isfinite(scanSeconds) ? (CommandScanner::standardLimits.maxSeconds - scanSeconds) * 1000 : 0;
    return QDeadlineTimer(std::max(leastHistoryMilliseconds, qint64(left)));
}

// A damaged file is treated like a missing one, so record() then compares as if nothing had been
// recorded and replaces the file.
std::optional<CatalogChanges> readChanges(const QString& root) {
    try {
        const DataFile file = changesFile(root);
        if (!file.present())
            return std::nullopt;
        return fromJson<CatalogChanges>(Json::parseObject(file.read()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<UsageCounts> readUsage(const QString& root) {
    const DataFile file = usageFile(root);
    if (!file.present())
        return std::nullopt;
    try {
        return fromJson<UsageCounts>(Json::parseObject(file.read()));
    } catch (const std::exception&) {
        return UsageCounts{};
    }
}

UsageCounts countUsage(const QList<CommandRecord>& commands, const QList<ShellHistory::Source>& history,
                       const QDeadlineTimer& deadline, std::stop_token stop) {
    // Commands that share a name collapse into one entry here, so the history is matched against
    // distinct names.
    QSet<QString> installed;
    installed.reserve(commands.size());
    for (const CommandRecord& record : commands)
        installed.insert(record.name);
    ShellHistory::Counts counted = ShellHistory::count(history, installed, deadline, std::move(stop));
    return UsageCounts{std::move(counted.counts), std::move(counted.readFiles), QDateTime::currentDateTimeUtc()};
}

void startUsage(const QString& root) {
    const DataFolderLock lock(root);
    // The lock spans the test and the write, so counts that another program saves in between are
    // not replaced by empty ones.
    const DataFile file = usageFile(root);
    if (!file.present())
        file.write(Json::encode(toJson(UsageCounts{})));
}

bool writeUsage(const QString& root, const UsageCounts& usage) {
    const DataFolderLock lock(root);
    return writeUsageLocked(root, usage);
}

void stopUsage(const QString& root) {
    const DataFolderLock lock(root);
    const QString path = usageFile(root).path();
    // A file that is already gone counts as success, so turning the counting off twice is
    // harmless.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        throw CoreError(
            u"无法删除文件 “%1”：%2。"_s.arg(QDir::toNativeSeparators(path), CatalogPersistence::reason(errno)));
    }
}

void writePurposes(const QString& root, const QList<CommandRecord>& commands, const LibraryState& library) {
    const DataFolderLock lock(root);
    writePurposesLocked(root, commands, library);
}

Outcome record(const QString& root, const ScanResult& scan, const LibraryState& library, bool countUsage,
               const QList<ShellHistory::Source>& history, const QDeadlineTimer& deadline, std::stop_token stop) {
    Outcome outcome;
    // Turns an exception from one step into a message in the outcome and lets the steps after it
    // run.
    const auto attempt = [&](const std::function<void()>& write) {
        try {
            write();
        } catch (const std::exception& failure) {
            outcome.failures.append(CoreError::describe(failure));
        }
    };
    // The history is read before the lock is taken: it may take seconds.
    std::optional<UsageCounts> usage;
    // The qualified name is needed because the bool parameter countUsage hides the function.
    if (countUsage)
        usage = ScanRecords::countUsage(scan.commands, history, deadline, std::move(stop));

    // An optional lets the lock be taken inside an attempt and still be held until the function
    // returns, across the read and all the writes.
    std::optional<DataFolderLock> lock;
    attempt([&] { lock.emplace(root); });
    // Read under the lock, so that the other program's scan recorded meanwhile is compared with.
    outcome.changes = CatalogChanges::after(readChanges(root), scan);
    // The changes are worked out even without the lock, so the caller still receives them.
    if (!lock)
        return outcome; // its failure says why nothing was saved
    attempt([&] { writeChanges(root, outcome.changes); });
    attempt([&] { writePurposesLocked(root, scan.commands, library); });
    if (usage) {
        attempt([&] {
            // The counts reach the outcome only once they are on disk; if the counting was turned
            // off meanwhile or the write throws, outcome.usage stays empty.
            if (writeUsageLocked(root, *usage))
                outcome.usage = std::move(usage);
        });
    }
    return outcome;
}

void removeLeftovers(const QString& root) {
    for (const DataFile& file : {changesFile(root), usageFile(root), purposesFile(root)})
        file.removeLeftovers();
}

} // namespace ScanRecords
