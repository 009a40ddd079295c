#include "store/GroveStore.h"
#include "store/GroveStoreInternal.h"
#include "store/Panels.h"

#include "CatalogPersistence.h"
#include "DescriptionPackage.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

using StoreInternal::describe;

// Description packages: import into the library and export from it, through the file dialogs.

void GroveStore::importDescriptions() {
    const auto path = m_panels ? m_panels->openJsonFile(u"导入命令说明库"_s) : std::nullopt;
    if (!path || path->isEmpty())
        return;
    LibraryState merged = m_library;
    try {
        // The size is checked before anything is read. A file whose size the file system cannot
        // tell (a pipe, a device) is read only one byte past the limit, which the merge refuses.
        const QFileInfo info(*path);
        if (info.exists() && info.size() > DescriptionPackage::maxBytes)
            throw DescriptionError::tooLarge();
        merged.importDescriptions(CatalogPersistence::readAll(*path, DescriptionPackage::maxBytes + 1));
    } catch (const std::exception& failure) {
        setError(u"导入失败，原说明保留："_s + describe(failure));
        return;
    }
    m_library = std::move(merged);
    emit libraryChanged();

    const QString notice = u"说明库已合并。同名说明以导入内容为准；收藏和分组保持不变。"_s;
    const auto failure = saveLibrary();
    rebuildIndex();
    // A failed save must not hide behind the success notice: both are shown.
    setError(failure ? *failure + u'\n' + notice : notice);
}

void GroveStore::exportDescriptions() {
    const auto path = m_panels ? m_panels->saveJsonFile(u"导出自定义命令说明"_s, u"我的命令说明.json"_s) : std::nullopt;
    if (!path || path->isEmpty())
        return;
    try {
        const DescriptionExport exported = m_library.exportDescriptions();
        CatalogPersistence::writeAtomically(*path, exported.bytes);
        // Left out is said, never silent: those descriptions did not reach the file.
        if (const QString notice = exported.notice(); !notice.isEmpty())
            setError(u"说明库已导出，但部分说明未导出："_s + notice);
    } catch (const std::exception& failure) {
        setError(u"导出失败："_s + describe(failure));
    }
}
