#include "CatalogFile.h"

#include "CatalogCache.h"
#include "CatalogPersistence.h"
#include "DataFolderLock.h"
#include "Json.h"

using namespace Qt::Literals::StringLiterals;

const QString CatalogFile::fileName = u"catalog.json"_s;

CatalogFile::CatalogFile(const QString& root)
    : DataFile(root, fileName, CatalogPersistence::maxFileBytes<ScanResult>) {}

std::optional<ScanResult> CatalogFile::load() const {
    if (!present())
        return std::nullopt;
    if (std::optional<ScanResult> cached = loadCache())
        return cached;
    const std::optional<QByteArray> before = stamp();
    ScanResult result = decode(read());
    // The cache names the file it was made from: only the bytes of the file stamped before are used.
    if (before && stamp() == before)
        refreshCache(result, *before);
    return result;
}

std::optional<ScanResult> CatalogFile::loadCache() const {
    const std::optional<QByteArray> current = stamp();
    if (!current)
        return std::nullopt;
    try {
        const DataFile cache = cacheFile();
        if (!cache.present())
            return std::nullopt;
        const FileDescriptor file = cache.open();
        return CatalogCache::decode(file.get(), *current);
    } catch (const std::exception&) {
        return std::nullopt; // a cache that cannot be read is made again
    }
}

void CatalogFile::refreshCache(const ScanResult& result, const QByteArray& stamp) const {
    try {
        const std::optional<DataFolderLock> lock = DataFolderLock::tryTake(root());
        if (lock && this->stamp() == stamp)
            writeCache(result, stamp);
    } catch (const std::exception&) {
        // Without a cache the next start reads the file again.
    }
}

DataFile CatalogFile::cacheFile() const {
    return DataFile(root(), CatalogCache::fileName, CatalogCache::maxFileBytes);
}

void CatalogFile::writeCache(const ScanResult& result, const QByteArray& stamp) const {
    try {
        cacheFile().write(CatalogCache::encode(result, stamp));
    } catch (const std::exception&) {
        // A cache that cannot be written is no failure of the save: the file stays the catalog, and an
        // older cache no longer matches it.
    }
}

void CatalogFile::removeLeftovers() const {
    DataFile::removeLeftovers();
    cacheFile().removeLeftovers();
}

ScanResult CatalogFile::decode(const QByteArray& bytes) const {
    try {
        return fromJson<ScanResult>(Json::parseObject(bytes));
    } catch (const std::exception& failure) {
        throwDamaged(failure);
    }
}

void CatalogFile::save(const ScanResult& result, const std::optional<QByteArray>& damaged) const {
    // Encoded before the lock is taken: a large catalog takes a while, and nothing here depends on
    // what the file holds.
    const QByteArray bytes = Json::encode(toJson(result));
    const DataFolderLock lock(root());
    if (damaged && stamp() == damaged)
        keepDamagedCopy();
    write(bytes);
    if (const std::optional<QByteArray> written = stamp())
        writeCache(result, *written);
}
