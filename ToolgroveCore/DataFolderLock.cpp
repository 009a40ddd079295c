/*
 * Takes an exclusive flock on one file in the data folder, by two routes that share openLockFile.
 * The constructor polls until its deadline and throws on timeout, yet finishes without a lock when
 * the open ends in EACCES or EROFS or locks are unsupported. tryTake never waits, and returns an
 * object only when the lock is really held.
 */
#include "DataFolderLock.h"

#include "CatalogPersistence.h"
#include "CoreError.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

const QString DataFolderLock::fileName = u".toolgrove.lock"_s;

namespace {

[[noreturn]] void fail(const QString& path, const QString& why) {
    throw CoreError(u"无法锁定数据文件 “%1”：%2。"_s.arg(QDir::toNativeSeparators(path), why));
}

// Opens the lock file; a read-only descriptor locks as well, for a file another user owns.
FileDescriptor openLockFile(const QByteArray& path) {
    // O_NOFOLLOW makes a symbolic link at this path fail, O_NONBLOCK keeps a pipe there from
    // stalling the open, and O_CLOEXEC stops an executed program from inheriting the descriptor,
    // which would keep the lock held.
    constexpr int common = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    FileDescriptor fd(::open(path.constData(), O_RDWR | O_CREAT | common, 0600));
    if (fd.get() < 0 && (errno == EACCES || errno == EROFS))
        fd.reset(::open(path.constData(), O_RDONLY | common));
    return fd;
}

bool locksUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder, std::chrono::milliseconds patience) {
    CatalogPersistence::makeFolders(folder, CatalogPersistence::Privacy::personal);
    const QString path = QDir(folder).filePath(fileName);
    const QByteArray native = QFile::encodeName(path);
    m_fd = openLockFile(native);
    if (m_fd.get() < 0) {
        // A folder the program cannot write to: the save that follows says why it fails.
        if (errno == EACCES || errno == EROFS)
            return;
        fail(path, CatalogPersistence::reason(errno));
    }
    struct stat status {};
    if (::fstat(m_fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        fail(path, u"不是普通文件"_s);

    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (locksUnsupported(errno)) {
            // Closing the descriptor leaves the object valid but empty, so the caller proceeds
            // unlocked.
            m_fd.reset(-1);
            return;
        }
        if (errno != EWOULDBLOCK)
            fail(path, CatalogPersistence::reason(errno));
        // Checked only after a failed attempt, so a patience of zero still gets one try.
        if (std::chrono::steady_clock::now() >= deadline)
            fail(path, u"另一个 Toolgrove 进程长时间占用数据文件，请稍后重试"_s);
        std::this_thread::sleep_for(pause);
        // The waits run 1, 2, 4, 4 ms and so on.
        pause = std::min(pause * 2, std::chrono::milliseconds(4));
    }
}

std::optional<DataFolderLock> DataFolderLock::tryTake(const QString& folder) {
    FileDescriptor fd = openLockFile(QFile::encodeName(QDir(folder).filePath(fileName)));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Contention and missing lock support both end in nothing here, unlike in the constructor.
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    return DataFolderLock(std::move(fd));
}
