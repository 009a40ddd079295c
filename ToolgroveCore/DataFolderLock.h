#pragma once

#include "UnixHandles.h"

#include <QString>

#include <chrono>
#include <optional>

// The data folder's advisory lock, held while the object lives. Every program that changes a file of
// the data folder (the window, each terminal command) holds it around its read-modify-write, so that
// no change is made to a file another program is replacing at that moment. The lock belongs to the
// open lock file: the system releases it when its holder ends, however it ends, so a lock is never
// left behind; a holder that hangs is waited for only up to the patience given.
class DataFolderLock {
public:
    static constexpr std::chrono::milliseconds defaultPatience{10'000};
    // The lock file in the data folder. It stays there: removing it could let two holders lock two
    // different files of the same name.
    static const QString fileName;

    // Creates the folder (for the user alone) and the lock file when missing, then waits for the lock.
    // Throws CoreError naming the lock file when it is still held by another program after `patience`
    // or cannot be used. Where the file system has no advisory locks the save goes on unlocked.
    explicit DataFolderLock(const QString& folder, std::chrono::milliseconds patience = defaultPatience);
    // The lock when no other program holds it now; nothing then, and nothing when the folder does
    // not exist. Creates the lock file in an existing folder, never the folder.
    static std::optional<DataFolderLock> tryTake(const QString& folder);

    DataFolderLock(DataFolderLock&&) = default;
    DataFolderLock& operator=(DataFolderLock&&) = default;

private:
    explicit DataFolderLock(FileDescriptor fd) : m_fd(std::move(fd)) {}

    FileDescriptor m_fd; // closing it releases the lock
};
