#pragma once

#include "UnixHandles.h"

#include "Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct LibraryState;
struct ScanResult;

// Writes and reads the program's JSON files. Every failure throws CoreError with a Chinese
// description; a failed save leaves the previous file as it was.
namespace CatalogPersistence {

// Who may read what is written: the user's own data files are readable by the user alone.
enum class Privacy {
    shared,  // folders and files with the usual permissions (an exported package)
    personal // new folders 0700, the file 0600
};

// Whether a save may create the folder it writes into: the data folder is made when first needed; a
// destination the user named must be in a folder that exists.
enum class Folder { create, mustExist };

// The largest file that load() reads and save() writes for a type; no limit unless given here.
template <typename T> inline constexpr qint64 maxFileBytes = -1;
// The library is read on the interface thread at start-up: a runaway file must not stall it.
template <> inline constexpr qint64 maxFileBytes<LibraryState> = 20'000'000;
// The largest scan (50,000 directory entries) is written in well under a fifth of this; a file past it
// is not a catalog this program wrote, and is refused before it is read.
template <> inline constexpr qint64 maxFileBytes<ScanResult> = 100'000'000;

// Creates the containing folder with its parents (unless `folder` says it must exist), writes a
// temporary file beside the target, makes it durable and renames it over the target, then makes the
// rename durable. A crash leaves the old or the new file, and at worst a complete temporary file that
// removeLeftovers() deletes. A target that exists and is not a regular file (after following links:
// a folder, a pipe, a device) is refused, never replaced.
void writeAtomically(const QString& path, const QByteArray& bytes, Privacy privacy = Privacy::shared,
                     Folder folder = Folder::create);

// Creates `folder` and every missing parent; those created are the user's alone when `privacy` is
// personal. An existing folder is fine, also one this program could not have created.
void makeFolders(const QString& folder, Privacy privacy);

// The whole file, or only its first `maxBytes` bytes when that is not negative. Anything that is not
// a regular file (a folder, a pipe, a device) is refused before it is opened, so nothing waits.
QByteArray readAll(const QString& path, qint64 maxBytes = -1);

// Like `readAll`, but a named pipe (a process substitution such as <(…), /dev/stdin on a pipe) is
// read to its end too. Devices, sockets and folders stay refused.
QByteArray readFileOrPipe(const QString& path, qint64 maxBytes = -1);

// The whole file; one larger than `limit` bytes (when that is not negative) is refused unread.
QByteArray readWhole(const QString& path, qint64 limit);
// The file opened for reading it in parts, after the same checks as readWhole.
FileDescriptor openWhole(const QString& path, qint64 limit);

// Up to `maxBytes` bytes (all when negative) of an open descriptor, read to its end however slowly
// they come (a pipe). `name` names the source in errors.
QByteArray readStream(int fd, const QString& name, qint64 maxBytes = -1);

// The name of the temporary file a save of `fileName` writes first: ".toolgrove-catalog.json-Xy12Ab.tmp".
// Prefix and suffix are this program's own, so no file of the user's is ever taken for one.
QString temporaryName(const QString& fileName, const QString& random);

// The temporary files (regular files with the names temporaryName() gives) that an interrupted
// writeAtomically() left in `folder` beside the files named in `names`.
QStringList findLeftovers(const QString& folder, const QStringList& names);
// Deletes those, and nothing else.
void removeLeftovers(const QString& folder, const QStringList& names);

// The reason for a failed system call, in Chinese (the system's own text may be English).
QString reason(int error);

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
