#pragma once

#include "Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct LibraryState;

// Writes and reads the program's JSON files. Every failure throws CoreError with a Chinese
// description; a failed save leaves the previous file as it was.
namespace CatalogPersistence {

// Who may read what is written: the user's own data files are readable by the user alone.
enum class Privacy {
    shared,  // folders and files with the usual permissions (an exported package)
    personal // new folders 0700, the file 0600
};

// The largest file that load() reads and save() writes for a type; no limit unless given here.
template <typename T> inline constexpr qint64 maxFileBytes = -1;
// The library is read on the interface thread at start-up: a runaway file must not stall it.
template <> inline constexpr qint64 maxFileBytes<LibraryState> = 20'000'000;

// Creates the containing folder with its parents, writes a temporary file beside the target, makes
// it durable and renames it over the target, then makes the rename durable. A crash leaves the old
// or the new file, and at worst a complete temporary file that removeLeftovers() deletes.
void writeAtomically(const QString& path, const QByteArray& bytes, Privacy privacy = Privacy::shared);

// The whole file, or only its first `maxBytes` bytes when that is not negative. Anything that is not
// a regular file (a folder, a pipe, a device) is refused before it is opened, so nothing waits.
QByteArray readAll(const QString& path, qint64 maxBytes = -1);

// The whole file; one larger than `limit` bytes (when that is not negative) is refused unread.
QByteArray readWhole(const QString& path, qint64 limit);

// Deletes the temporary files that an interrupted writeAtomically() left in `folder` beside the
// files named in `names` ("catalog.json.Xy12Ab" beside "catalog.json").
void removeLeftovers(const QString& folder, const QStringList& names);

// Throws when `size` bytes for the file at `path` are more than `limit` (when that is not negative).
void refuseLargerThan(const QString& path, qint64 size, qint64 limit);

template <typename T> void save(const T& value, const QString& path) {
    // Encode before touching the disk, so an unencodable value writes nothing at all.
    const QByteArray bytes = Json::encode(toJson(value));
    refuseLargerThan(path, bytes.size(), maxFileBytes<T>);
    writeAtomically(path, bytes, Privacy::personal);
}

template <typename T> T load(const QString& path) {
    return fromJson<T>(Json::parseObject(readWhole(path, maxFileBytes<T>)));
}

} // namespace CatalogPersistence
