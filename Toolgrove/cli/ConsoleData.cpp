/*
 * Gets the commands an answer is built from by the cheapest way that works: the catalog's cache,
 * then "catalog.json" decoded, then a fresh scan whose result is saved for the next command. No
 * state is kept between calls; the functions open the files anew in the data folder they are
 * given. A library that cannot be read ends the command, while a damaged catalog or a failed save
 * is only reported, since a scan can supply the commands again.
 */
#include "cli/ConsoleData.h"

#include "CatalogFile.h"
#include "CommandScanner.h"
#include "CoreError.h"
#include "DataMessages.h"
#include "LibraryFile.h"
#include "ScanRecords.h"
#include "cli/ConsoleError.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ConsoleData {

void removeLeftovers(const QString& root) {
    LibraryFile(root).removeLeftovers();
    CatalogFile(root).removeLeftovers();
}

LibraryState readLibrary(const QString& root) {
    try {
        // The empty library stands in only for a file that does not exist; a failure to read
        // throws instead, so it cannot pass for a user without notes.
        return LibraryFile(root).load().value_or(LibraryState());
    } catch (const std::exception& failure) {
        throw ConsoleError(ExitStatus::failure, DataMessages::libraryUnreadable + CoreError::describe(failure));
    }
}

CachedCatalog readCatalog(const QString& root) {
    const CatalogFile file(root);
    CachedCatalog cached;
    // The stamp is taken before the bytes. If the file is replaced in between, an old stamp goes
    // with new bytes and merely fails to match; the other order could give old bytes the new
    // file's stamp.
    cached.stamp = file.stamp();
    if (!file.present())
        return cached;
    try {
        cached.bytes = file.read();
    } catch (const std::exception& failure) {
        cached.damage = CoreError::describe(failure);
    }
    return cached;
}

ScanResult scan(const LibraryState& library) {
    const QStringList directories = CommandScanner::defaultDirectories() + library.additionalDirectories;
    CommandScanner::Progress progress;
    const bool showProgress = Terminal::isTerminal(STDERR_FILENO);
    // Without a terminal `progress` stays empty, so a redirected error stream gets no control
    // sequences. With one, each report returns to the line's start and erases the rest, and the
    // line is blanked after the scan.
    if (showProgress) {
        progress = [](qsizetype position, qsizetype total) {
            Terminal::err(u"\r扫描目录 %1 / %2\x1b[K"_s.arg(position).arg(total));
        };
    }
    ScanResult result = CommandScanner::scan(directories, true, CommandScanner::standardLimits, progress);
    if (showProgress)
        Terminal::err(u"\r\x1b[K"_s);
    return result;
}

std::optional<QString> saveCatalog(const QString& root, const ScanResult& result,
                                   const std::optional<QByteArray>& damaged) {
    try {
        CatalogFile(root).save(result, damaged);
    } catch (const std::exception& failure) {
        return CoreError::describe(failure);
    }
    return std::nullopt;
}

void recordScan(const QString& root, const ScanResult& result, const LibraryState& library) {
    const ScanRecords::Outcome outcome =
        ScanRecords::record(root, result, library, ScanRecords::readUsage(root).has_value(),
                            ShellHistory::defaultSources(), ScanRecords::historyDeadline(result.elapsed));
    for (const QString& failure : outcome.failures)
        Terminal::err(u"toolgrove：扫描完成，但记录保存失败："_s + failure + u'\n');
}

QList<CommandRecord> commands(const QString& root, const LibraryState& library, const CachedCatalog& cached) {
    // Why the catalog cannot be used: a failed read sets it here, a failed decode below. If it is
    // still empty after both, there was no file, which gets another message and leaves nothing to
    // set aside.
    std::optional<QString> damage = cached.damage;
    if (cached.bytes) {
        try {
            const CatalogFile file(root);
            const ScanResult result = file.decode(*cached.bytes);
            // The next command reads the cache instead, unless the file changed since it was read.
            if (cached.stamp)
                file.refreshCache(result, *cached.stamp);
            return result.commands;
        } catch (const std::exception& failure) {
            damage = CoreError::describe(failure);
        }
    }
    if (damage)
        Terminal::err(u"toolgrove："_s + DataMessages::catalogDamaged + *damage + u'\n');
    else
        Terminal::err(DataMessages::catalogMissing + u'\n');
    const ScanResult result = scan(library);
    // A failed save costs only the stored copy, as the scanned commands are returned either way.
    // The records are written only after a successful save, so they do not run ahead of the
    // catalog.
    if (const auto failure = saveCatalog(root, result, damage ? cached.stamp : std::nullopt))
        Terminal::err(u"toolgrove："_s + DataMessages::catalogSaveFailed + *failure + u'\n');
    else
        recordScan(root, result, library);
    return result.commands;
}

QList<CommandRecord> currentCommands(const QString& root, const LibraryState& library) {
    if (const std::optional<ScanResult> cached = CatalogFile(root).loadCache())
        return cached->commands;
    return commands(root, library, readCatalog(root));
}

} // namespace ConsoleData
