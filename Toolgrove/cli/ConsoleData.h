#pragma once

#include "LibraryState.h"
#include "ScanResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The console program's access to the files the window keeps: it reads "library.json" and
// "catalog.json" from the same data folder, scans as the window does, and saves the catalog the
// window reads. Every failure that ends a command is a ConsoleError.
namespace ConsoleData {

QString libraryFile(const QString& root);
QString catalogFile(const QString& root);

// The user's library; the empty one when the file does not exist yet. A file that cannot be read
// ends the command and is left as it is.
LibraryState readLibrary(const QString& root);

// The bytes of the cached catalog, or nothing when there is no file that can be read.
std::optional<QByteArray> readCatalogBytes(const QString& root);
// The cached catalog, or nothing when it is missing or cannot be read (as in the window).
std::optional<ScanResult> readCatalog(const QString& root);

// Scans the window's directories (the default list, then the library's extra directories) with the
// window's limits. Progress goes to standard error when that is a terminal.
ScanResult scan(const LibraryState& library);

// Saves the catalog atomically; the failure's description, or nothing.
std::optional<QString> saveCatalog(const QString& root, const ScanResult& result);

// The cached catalog's commands; without one, scans first and saves the result for both programs.
// `bytes` are the catalog file's when the caller has read them already.
QList<CommandRecord> commands(const QString& root, const LibraryState& library,
                              const std::optional<QByteArray>& bytes = std::nullopt);

} // namespace ConsoleData
