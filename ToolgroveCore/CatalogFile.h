#pragma once

#include "DataFile.h"
#include "ScanResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

// "catalog.json": the last completed scan, which both front ends show before they scan again.
class CatalogFile : public DataFile {
public:
    static const QString fileName;

    explicit CatalogFile(const QString& root);

    // The catalog in the file; nothing when there is no file. Throws CoreError naming the file when it
    // cannot be read or decoded: the caller says that the catalog is damaged and scans again.
    std::optional<ScanResult> load() const;
    // The catalog decoded from bytes read from this file.
    ScanResult decode(const QByteArray& bytes) const;

    // Saves the scan under the data folder's lock. When `damaged` is the stamp of a file this program
    // could not read and that file is still there, it is kept aside as the damaged copy first. Throws
    // CoreError naming the file.
    void save(const ScanResult& result, const std::optional<QByteArray>& damaged = std::nullopt) const;
};
