#include "store/GroveStore.h"
#include "store/Panels.h"

#include "CatalogPersistence.h"
#include "CoreError.h"
#include "DataMessages.h"
#include "DescriptionPackage.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

// Description packages: import into the library and export from it, through the file dialogs.

void GroveStore::importDescriptions() {
    const auto path = m_panels ? m_panels->openJsonFile(u"导入命令说明库"_s) : std::nullopt;
    if (!path || path->isEmpty())
        return;
    QByteArray data;
    try {
        // The size is checked before anything is read. A file whose size the file system cannot
        // tell (a pipe, a device) is read only one byte past the limit, which the merge refuses.
        const QFileInfo info(*path);
        if (info.exists() && info.size() > DescriptionPackage::maxBytes)
            throw DescriptionError::tooLarge();
        data = CatalogPersistence::readAll(*path, DescriptionPackage::maxBytes + 1);
        // The whole package is checked before the library file is touched; the merge into the
        // newest library below then cannot fail.
        LibraryState(m_library).importDescriptions(data);
    } catch (const std::exception& failure) {
        setError(DataMessages::importFailed + CoreError::describe(failure));
        return;
    }
    const std::optional<QString> failure = saveChange([&](LibraryState& library) { library.importDescriptions(data); });
    emit libraryChanged();
    rebuildIndex();
    refreshPurposes();
    // A failed save must not hide behind the success notice: both are shown.
    setError(failure ? *failure + u'\n' + DataMessages::imported : DataMessages::imported);
}

void GroveStore::exportDescriptions() {
    const auto path = m_panels ? m_panels->saveJsonFile(u"导出自定义命令说明"_s, u"我的命令说明.json"_s) : std::nullopt;
    if (!path || path->isEmpty())
        return;
    try {
        const DescriptionExport exported = m_library.exportDescriptions();
        CatalogPersistence::writeAtomically(*path, exported.bytes, CatalogPersistence::Privacy::shared,
                                            CatalogPersistence::Folder::mustExist);
        // Left out is said, never silent: those descriptions did not reach the file.
        if (const QString notice = exported.notice(); !notice.isEmpty())
            setError(DataMessages::exportLeftOut + notice);
    } catch (const std::exception& failure) {
        setError(DataMessages::exportFailed + CoreError::describe(failure));
    }
}
