#pragma once

#include "Json.h"

#include <QByteArray>
#include <QString>

// Writes and reads the program's JSON files. Every failure throws CoreError with a Chinese
// description; a failed save leaves the previous file as it was.
namespace CatalogPersistence {

// Creates the containing folder with its parents, then replaces the file atomically.
void writeAtomically(const QString& path, const QByteArray& bytes);
// The whole file, or only its first `maxBytes` bytes when that is not negative.
QByteArray readAll(const QString& path, qint64 maxBytes = -1);

template <typename T> void save(const T& value, const QString& path) {
    // Encode before touching the disk, so an unencodable value writes nothing at all.
    const QByteArray bytes = Json::encode(toJson(value));
    writeAtomically(path, bytes);
}

template <typename T> T load(const QString& path) {
    return fromJson<T>(Json::parseObject(readAll(path)));
}

} // namespace CatalogPersistence
