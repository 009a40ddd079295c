#pragma once

#include "LibraryState.h"
#include "ScanResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The console program's access to the files the window keeps, through the same core pieces
// (LibraryFile, CatalogFile): it reads "library.json" and "catalog.json" from the same data folder,
// scans as the window does, and saves the catalog the window reads. Every failure that ends a
// command is a ConsoleError.
namespace ConsoleData {

// Removes the temporary files that interrupted saves left in the data folder, as the window does
// when it starts (a terminal command that is killed while it saves leaves one too).
void removeLeftovers(const QString& root);

// The user's library; the empty one when the file does not exist yet. A file that cannot be read
// ends the command and is left as it is.
LibraryState readLibrary(const QString& root);

// "catalog.json" as read, before it is decoded.
struct CachedCatalog {
    std::optional<QByteArray> bytes; // nothing when there is no file or it could not be read
    std::optional<QByteArray> stamp; // of the file that was there
    std::optional<QString> damage;   // why a file that is there could not be read
};
CachedCatalog readCatalog(const QString& root);

// Scans the window's directories (the default list, then the library's extra directories) with the
// window's limits. Progress goes to standard error when that is a terminal.
ScanResult scan(const LibraryState& library);

// Saves the catalog for both programs, first keeping aside the damaged file that `damaged` is the
// stamp of (if it is still there); the failure's description, or nothing.
std::optional<QString> saveCatalog(const QString& root, const ScanResult& result,
                                   const std::optional<QByteArray>& damaged = std::nullopt);

// After a scan's catalog was saved, as the window does: the record of new and gone commands, the
// purposes file of the prompt's completion and, while the user has it on, the usage counts. Files
// that cannot be written are reported on standard error.
void recordScan(const QString& root, const ScanResult& result, const LibraryState& library);

// The cached catalog's commands. Without one, or with one that cannot be read, says so, scans first
// and saves the result for both programs.
QList<CommandRecord> commands(const QString& root, const LibraryState& library, const CachedCatalog& cached);
// The catalog's commands: from the catalog's cache when it matches "catalog.json", else as commands()
// reads them from the file.
QList<CommandRecord> currentCommands(const QString& root, const LibraryState& library);

} // namespace ConsoleData
