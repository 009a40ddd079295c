/*
 * Loads the library from its file and saves changes to it. update() holds the folder lock while it
 * picks the starting library, applies the edit and writes the result. The stamp decides whether
 * the caller's copy can stand in for a fresh read.
 */
#include "LibraryFile.h"

#include "CatalogPersistence.h"
#include "DataFolderLock.h"
#include "Json.h"

using namespace Qt::Literals::StringLiterals;

const QString LibraryFile::fileName = u"library.json"_s;

LibraryFile::LibraryFile(const QString& root)
    : DataFile(root, fileName, CatalogPersistence::maxFileBytes<LibraryState>) {}

std::optional<LibraryState> LibraryFile::load() const {
    if (!present())
        return std::nullopt;
    const QByteArray bytes = read();
    try {
        return fromJson<LibraryState>(Json::parseObject(bytes));
    } catch (const std::exception& failure) {
        throwDamaged(failure);
    }
}

LibraryFile::Snapshot LibraryFile::update(const std::function<void(LibraryState&)>& edit,
                                          const std::optional<Snapshot>& known) const {
    const DataFolderLock lock(root());
    Snapshot result;
    const std::optional<QByteArray> now = stamp();
    if (known && (now == known->stamp || !now)) {
        result.library = known->library; // nothing new on disk (or the file was removed)
    } else if (now) {
        // Without a copy from the caller there is nothing to fall back on, so the error goes on
        // and nothing is written.
        try {
            result.library = load().value_or(LibraryState());
        } catch (const std::exception&) {
            if (!known)
                throw;
            keepDamagedCopy();
            result.library = known->library;
        }
    }
    edit(result.library);
    write(Json::encode(toJson(result.library)));
    // Taken again after the write, still under the lock, so that passing this snapshot to the next
    // update() can spare a read.
    result.stamp = stamp();
    return result;
}
