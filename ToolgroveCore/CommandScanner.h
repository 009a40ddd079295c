#pragma once

#include "ScanResult.h"

#include <QStringList>

#include <functional>
#include <stop_token>

struct ScanLimits {
    qint64 maxEntries; // directory entries examined over the whole scan
    double maxSeconds; // wall time from the start of the scan
};

// Discovers the commands of the machine: lists the given directories one level deep, read-only,
// keeps the executable regular files, adds the shell's builtins and describes every name.
namespace CommandScanner {

// The limits of the scans that the window and the terminal commands run: 50,000 directory entries
// and 20 seconds.
inline constexpr ScanLimits standardLimits{50'000, 20.0};

// Called on the scanning thread after each directory it opened: (1-based position, total).
using Progress = std::function<void(qsizetype position, qsizetype total)>;

// PATH, /etc/paths, /etc/paths.d and the usual install places, de-duplicated, in priority order.
QStringList defaultDirectories();

// defaultDirectories() from the given sources: the PATH text, the paths file, the folder of further
// paths files and the home folder (tests pass fixtures; the plain call passes the machine's own).
QStringList defaultDirectoriesFrom(const QString& pathVariable, const QString& pathsFile, const QString& pathsFolder,
                                   const QString& home);

// Never fails: every problem becomes a warning or a coverage status, and a stopped scan still
// returns the records of what it saw.
ScanResult scan(const QStringList& directories, bool includeBuiltins, const ScanLimits& limits,
                const Progress& progress = {}, std::stop_token stop = {});

// scan() whose manual index consults `manualRoots` in place of the standard manual trees.
ScanResult scanWithManualRoots(const QStringList& directories, bool includeBuiltins, const ScanLimits& limits,
                               const Progress& progress, std::stop_token stop, const QStringList& manualRoots);

// True when the scan ended before it had read every directory it was given (a limit, or a stop):
// a name missing from such a result may still be installed.
bool cutShort(const ScanResult& result);

} // namespace CommandScanner
