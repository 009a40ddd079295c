#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <span>

// The first bytes of many files, opened and read with one system call for a whole batch: on Linux
// the kernel's submission ring (io_uring) opens each file by name inside its folder and reads its
// start without waiting, where one file would cost three calls of its own. Where the system has no
// such ring or refuses one, no batch is available and the caller reads file by file. A batch is
// used only by the thread that made it.
class FileHeadBatch {
public:
    static constexpr qsizetype maxFiles = 32;
    static constexpr qsizetype headBytes = 16384;

    FileHeadBatch();
    ~FileHeadBatch();
    FileHeadBatch(const FileHeadBatch&) = delete;
    FileHeadBatch& operator=(const FileHeadBatch&) = delete;

    bool isAvailable() const;

    // Opens and reads the first `paths` (at most maxFiles); head(i) then tells what was read of the
    // i-th. Files are opened without waiting for a pipe's writer and never become a terminal's
    // controlling file.
    void read(std::span<const QString> paths);

    // The first bytes of the i-th file of the last read, at most headBytes; nothing when it could
    // not be opened or not be read at once (its bytes were not in memory, or it is a pipe that has
    // no data). Fewer than headBytes do not prove that the file ends there: the rest may not have
    // been in memory.
    std::optional<QByteArrayView> head(qsizetype i) const;

private:
    struct Ring;
    std::unique_ptr<Ring> m_ring;
};
