#include "store/GroveStore.h"
#include "store/Panels.h"

#include "CoreError.h"
#include "DataMessages.h"
#include "LibraryFile.h"

using namespace Qt::Literals::StringLiterals;

// The library actions: each edit is made to the newest library under the data folder's lock and
// saved to "library.json" at once, so that an import the terminal made meanwhile is kept.

std::optional<QString> GroveStore::saveChange(const std::function<void(LibraryState&)>& edit) {
    try {
        LibraryFile::Snapshot saved =
            LibraryFile(m_root).update(edit, LibraryFile::Snapshot{m_library, m_libraryStamp});
        m_library = std::move(saved.library);
        m_libraryStamp = std::move(saved.stamp);
        m_unreadableLibraryStamp.reset();
        if (!m_dataFolderWatcher.directories().contains(m_root))
            m_dataFolderWatcher.addPath(m_root);
    } catch (const std::exception& failure) {
        // The change stays in memory; the next successful save writes it.
        edit(m_library);
        return DataMessages::librarySaveFailed + CoreError::describe(failure);
    }
    return std::nullopt;
}

void GroveStore::changeLibrary(const std::function<void(LibraryState&)>& edit) {
    const std::optional<QString> failure = saveChange(edit);
    emit libraryChanged();
    if (failure)
        setError(*failure);
    refreshPurposes();
}

void GroveStore::persist() {
    changeLibrary([](LibraryState&) {});
    rebuildIndex();
}

void GroveStore::updateLibrary(const std::function<void(LibraryState&)>& edit) {
    changeLibrary(edit);
    rebuildIndex();
}

void GroveStore::toggleFavorite(const QString& name) {
    updateLibrary([&](LibraryState& library) {
        if (!library.favorites.remove(name))
            library.favorites.insert(name);
    });
}

void GroveStore::createGroup(const QString& name) {
    if (name.trimmed().isEmpty())
        return;
    QUuid id;
    changeLibrary([&](LibraryState& library) { id = library.createGroup(name); });
    setNavigation(GroveNavigation::ofGroup(id));
    rebuildIndex();
}

void GroveStore::deleteGroup(const QUuid& id) {
    changeLibrary([&](LibraryState& library) { library.deleteGroup(id); });
    if (m_navigation.groupId() == id)
        setNavigation(GroveNavigation::all());
    rebuildIndex();
}

void GroveStore::setNote(const QString& note, const QString& command) {
    const QString trimmed = note.trimmed();
    updateLibrary([&](LibraryState& library) {
        if (trimmed.isEmpty())
            library.notes.remove(command);
        else
            library.notes.insert(command, trimmed);
    });
}

void GroveStore::addScanDirectory() {
    const auto folders = m_panels ? m_panels->chooseFolders(u"添加命令安装目录"_s, u"添加目录"_s) : std::nullopt;
    if (!folders)
        return;
    changeLibrary([&](LibraryState& library) {
        for (const QString& folder : *folders) {
            // Built anew for every folder, so a folder chosen twice is added once.
            const QStringList known = m_environment.defaultDirectories() + library.additionalDirectories;
            if (!known.contains(folder))
                library.additionalDirectories.append(folder);
        }
    });
    // Also when nothing was new: the user asked for a scan of these folders.
    rebuildIndex();
    rescan();
}

void GroveStore::removeScanDirectory(const QString& path) {
    updateLibrary([&](LibraryState& library) { library.additionalDirectories.removeAll(path); });
    rescan();
}
