#pragma once

#include "DataFile.h"
#include "ScanResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

// "catalog.json": the last completed scan, which both front ends show before they scan again. Beside it
// lies its cache, a compact copy (CatalogCache) written with every save and made again whenever a load
// finds it missing, stale or damaged; a load reads the cache when it matches the file.
class CatalogFile : public DataFile {
public:
    static const QString fileName;

    explicit CatalogFile(const QString& root);

    // The catalog in the file; nothing when there is no file. Throws CoreError naming the file when it
    // cannot be read or decoded: the caller says that the catalog is damaged and scans again.
    std::optional<ScanResult> load() const;
    // The catalog from the cache when that was made from the file as it is now; nothing
    // otherwise (no cache, an older one, one of another format, a damaged one).
    std::optional<ScanResult> loadCache() const;
    // Writes the cache of `result`, the catalog decoded from the file whose stamp is `stamp`,
    // unless another program holds the data folder's lock or the file changed meanwhile. A cache that
    // cannot be written is left out: the file stays the catalog.
    void refreshCache(const ScanResult& result, const QByteArray& stamp) const;
    // The catalog decoded from bytes read from this file.
    ScanResult decode(const QByteArray& bytes) const;

    // Saves the scan under the data folder's lock. When `damaged` is the stamp of a file this program
    // could not read and that file is still there, it is kept aside as the damaged copy first. Throws
    // CoreError naming the file.
    void save(const ScanResult& result, const std::optional<QByteArray>& damaged = std::nullopt) const;

    // Deletes what interrupted saves of the file and of its cache left, unless another program is saving.
    void removeLeftovers() const;

private:
    DataFile cacheFile() const;
    // Writes the cache for the file whose stamp is `stamp`; the caller holds the data folder's lock.
    void writeCache(const ScanResult& result, const QByteArray& stamp) const;
};
