#pragma once

#include "CatalogChanges.h"
#include "CommandScanner.h"
#include "CommandRecord.h"
#include "ShellHistory.h"
#include "UsageCounts.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

struct LibraryState;
struct ScanResult;

// What a completed scan leaves in the data folder besides the catalog: the record of commands that
// came and went (CatalogChanges), the purposes file of the prompt's completion (PromptPurposes) and,
// while the user has it on, fresh usage counts from the shell history (UsageCounts). The window and
// the terminal commands both call record() after they saved the catalog; the files are read, changed
// and written under the data folder's lock, so the two programs do not undo each other's work.
namespace ScanRecords {

struct Outcome {
    CatalogChanges changes;
    // Present while the counting is on.
    std::optional<UsageCounts> usage;
    // A Chinese message for each file that could not be written.
    QStringList failures;
};

// `countUsage` is whether the caller has the counting on; the counts are written only while the
// usage file still exists (the user may have turned it off meanwhile). Reading the history ends
// early at the deadline or when `stop` is requested.
Outcome record(const QString& root, const ScanResult& scan, const LibraryState& library, bool countUsage,
               const QList<ShellHistory::Source>& history, const QDeadlineTimer& deadline,
               std::stop_token stop = {});

// The time the history may take after a scan that took `scanSeconds`: what is left of the scan's
// own limit, and never less than a short minimum.
QDeadlineTimer historyDeadline(double scanSeconds);

// The record of changes; nothing when there is none yet or it cannot be read.
std::optional<CatalogChanges> readChanges(const QString& root);

// The usage counts while the counting is on (the file exists); a file that cannot be read counts as
// on with nothing counted. Nothing when the counting is off.
std::optional<UsageCounts> readUsage(const QString& root);
// Reads the history for the names of `commands`.
UsageCounts countUsage(const QList<CommandRecord>& commands, const QList<ShellHistory::Source>& history,
                       const QDeadlineTimer& deadline, std::stop_token stop = {});
// Turns the counting on: writes an empty usage file unless there is one. Throws CoreError.
void startUsage(const QString& root);
// Writes the counts, but only while the counting is on; tells whether it wrote. Throws CoreError.
bool writeUsage(const QString& root, const UsageCounts& usage);
// Turns the counting off: the usage file is deleted. Throws CoreError when it stays.
void stopUsage(const QString& root);

// Writes the purposes file of the prompt's completion. Throws CoreError.
void writePurposes(const QString& root, const QList<CommandRecord>& commands, const LibraryState& library);

// Deletes what interrupted saves of this module's files left in the data folder.
void removeLeftovers(const QString& root);

} // namespace ScanRecords
