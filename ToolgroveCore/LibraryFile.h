#pragma once

#include "DataFile.h"
#include "LibraryState.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// "library.json": the user's favorites, groups, notes, category overrides and extra directories, as
// the window and every terminal command read and change it.
class LibraryFile : public DataFile {
public:
    static const QString fileName;

    // The library as one program last read or saved it, with the stamp of that file.
    struct Snapshot {
        LibraryState library;
        std::optional<QByteArray> stamp; // nothing: no file, or one that could not be read
    };

    explicit LibraryFile(const QString& root);

    // The library in the file; nothing when there is no file. Throws CoreError naming the file when it
    // cannot be read or decoded, and leaves the file as it is.
    std::optional<LibraryState> load() const;

    // Under the data folder's lock: takes the newest library, lets `edit` change it and saves it before
    // the lock is released, so that a change another program saved meanwhile is kept. `known` is the
    // caller's own copy: while the file is still the one it was read from (same stamp) it is used
    // without reading the file again. A file that cannot be read fails the update and stays as it is;
    // with `known`, it is kept aside as the damaged copy instead and `known` is what is changed. Throws
    // CoreError; the file is then as it was.
    Snapshot update(const std::function<void(LibraryState&)>& edit,
                    const std::optional<Snapshot>& known = std::nullopt) const;
};
