#include "CatalogFile.h"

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
    return decode(read());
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
}
