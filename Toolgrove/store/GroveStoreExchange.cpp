#include "store/GroveStore.h"
#include "store/Panels.h"

#include "CatalogPersistence.h"
#include "CoreError.h"
#include "DataMessages.h"
#include "DescriptionPackage.h"
#include "LibraryFile.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

// Description packages: import into the library and export from it, through the file dialogs.

void GroveStore::importDescriptions() {
    const auto path = m_panels ? m_panels->openJsonFile(u"导入命令说明库"_s) : std::nullopt;
    if (!path || path->isEmpty())
        return;
    // Saved under the data folder's lock like every change, into the newest library file, so a change
    // the window saves meanwhile is kept on either side.
    runInBackground([this, path = *path, root = m_root, known = LibraryFile::Snapshot{m_library, m_libraryStamp}] {
        ImportOutcome outcome;
        try {
            // The size is checked before anything is read. A file whose size the file system cannot
            // tell (a pipe, a device) is read only one byte past the limit, which the merge refuses.
            const QFileInfo info(path);
            if (info.exists() && info.size() > DescriptionPackage::maxBytes)
                throw DescriptionError::tooLarge();
            outcome.package = CatalogPersistence::readAll(path, DescriptionPackage::maxBytes + 1);
            // The whole package is checked before the library file is touched; the merge into the
            // newest library below then cannot fail.
            LibraryState(known.library).importDescriptions(outcome.package);
        } catch (const std::exception& failure) {
            outcome.refused = DataMessages::importFailed + CoreError::describe(failure);
        }
        if (!outcome.refused) {
            try {
                outcome.saved = LibraryFile(root).update(
                    [&](LibraryState& library) { library.importDescriptions(outcome.package); }, known);
            } catch (const std::exception& failure) {
                outcome.saveFailure = DataMessages::librarySaveFailed + CoreError::describe(failure);
            }
        }
        QMetaObject::invokeMethod(
            this, [this, outcome] { applyImport(outcome); }, Qt::QueuedConnection);
    });
}

void GroveStore::applyImport(const ImportOutcome& outcome) {
    if (outcome.refused) {
        setError(*outcome.refused);
        return;
    }
    if (!outcome.saved) {
        // The change stays in memory; the next successful save writes it.
        m_library.importDescriptions(outcome.package);
    } else if (LibraryFile(m_root).stamp() == outcome.saved->stamp) {
        m_library = outcome.saved->library;
        m_libraryStamp = outcome.saved->stamp;
        m_unreadableLibraryStamp.reset();
        if (!m_dataFolderWatcher.directories().contains(m_root))
            m_dataFolderWatcher.addPath(m_root);
    } else {
        // Saved over since: the newest file holds the import and what came after it.
        reloadChangedLibrary();
    }
    emit libraryChanged();
    rebuildIndex();
    refreshPurposes();
    // A failed save must not hide behind the success notice: both are shown.
    setError(outcome.saveFailure ? *outcome.saveFailure + u'\n' + DataMessages::imported : DataMessages::imported);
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
