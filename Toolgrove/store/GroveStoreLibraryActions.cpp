#include "store/GroveStore.h"
#include "store/GroveStoreInternal.h"
#include "store/Panels.h"

#include "CatalogPersistence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

using StoreInternal::describe;

// The library actions: each edit is saved to "library.json" at once.

void GroveStore::keepDamagedLibrary() const {
    const QString path = libraryFile();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return; // removed meanwhile, or a pipe or folder: nothing to keep
    const QDir folder(m_root);
    QString name = u"library.damaged.json"_s;
    for (int number = 2; folder.exists(name); ++number)
        name = u"library.damaged-%1.json"_s.arg(number);
    // A second name for the same file needs no reading, also of one too large to load; where the
    // file system has no hard links, a copy.
    const QByteArray copy = QFile::encodeName(folder.filePath(name));
    if (::link(QFile::encodeName(path).constData(), copy.constData()) != 0)
        CatalogPersistence::writeAtomically(folder.filePath(name), CatalogPersistence::readAll(path),
                                            CatalogPersistence::Privacy::personal);
}

std::optional<QString> GroveStore::saveLibrary() {
    try {
        // The library that could not be read at start-up is kept under another name before the
        // first save replaces it; without that copy nothing is written.
        if (m_keepDamagedLibrary) {
            keepDamagedLibrary();
            m_keepDamagedLibrary = false;
        }
        CatalogPersistence::save(m_library, libraryFile());
        m_libraryStamp = libraryStamp();
        if (!m_dataFolderWatcher.directories().contains(m_root))
            m_dataFolderWatcher.addPath(m_root);
    } catch (const std::exception& failure) {
        return u"分组保存失败："_s + describe(failure);
    }
    return std::nullopt;
}

void GroveStore::persist() {
    // On failure the change stays in memory; the next successful save writes it.
    if (const auto failure = saveLibrary())
        setError(*failure);
    rebuildIndex();
}

void GroveStore::changeLibrary(const std::function<void(LibraryState&)>& edit) {
    edit(m_library);
    emit libraryChanged();
}

void GroveStore::updateLibrary(const std::function<void(LibraryState&)>& edit) {
    changeLibrary(edit);
    persist();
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
    persist();
}

void GroveStore::deleteGroup(const QUuid& id) {
    changeLibrary([&](LibraryState& library) { library.deleteGroup(id); });
    if (m_navigation.groupId() == id)
        setNavigation(GroveNavigation::all());
    persist();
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
    persist();
    rescan();
}

void GroveStore::removeScanDirectory(const QString& path) {
    updateLibrary([&](LibraryState& library) { library.additionalDirectories.removeAll(path); });
    rescan();
}
