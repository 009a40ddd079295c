#include "CatalogPersistence.h"

#include "CoreError.h"
#include "UnixHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace CatalogPersistence {

namespace {

// Characters of the random part of a temporary name ("catalog.json.Xy12Ab").
constexpr char nameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int randomLength = 6;

// The reason for a failed file operation, always in Chinese: the system's own text may be English.
QString reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return u"权限不足"_s;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return u"磁盘空间不足"_s;
    case EROFS:
        return u"文件系统为只读"_s;
    case ENOENT:
        return u"文件或文件夹不存在"_s;
    case ENOTDIR:
        return u"路径中有一项不是文件夹"_s;
    case EISDIR:
        return u"这是一个文件夹，不是文件"_s;
    case EEXIST:
        return u"同名项目已存在"_s;
    case ENAMETOOLONG:
        return u"文件名或路径过长"_s;
    case ELOOP:
        return u"符号链接层级过多"_s;
    case EMFILE:
    case ENFILE:
        return u"打开的文件过多"_s;
    case EIO:
        return u"读写设备时出错"_s;
    case EFBIG:
        return u"文件过大"_s;
    case EBUSY:
    case ETXTBSY:
        return u"文件正被占用"_s;
    case ENXIO:
    case ENODEV:
        return u"设备不存在"_s;
    case EXDEV:
        return u"不能跨文件系统移动"_s;
    case ENOMEM:
        return u"内存不足"_s;
    case EINVAL:
        return u"文件系统不支持此操作"_s;
    case ESTALE:
        return u"网络文件已失效"_s;
    case EAGAIN:
        return u"资源暂时不可用"_s;
    case 0:
        return u"未知错误"_s;
    default:
        return u"系统错误（代码 %1）"_s.arg(error);
    }
}

[[noreturn]] void fail(const QString& what, const QString& path, const QString& why) {
    throw CoreError(u"%1 “%2”：%3。"_s.arg(what, QDir::toNativeSeparators(path), why));
}

[[noreturn]] void fail(const QString& what, const QString& path, int error) {
    fail(what, path, reason(error));
}

const QString cannotRead = u"无法读取文件"_s;
const QString cannotWrite = u"无法写入文件"_s;
const QString cannotCreateFolder = u"无法创建文件夹"_s;

// Why a path that exists cannot be read as a file; empty for a regular file.
QString notAFile(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return reason(EISDIR);
    return u"不是普通文件（例如管道、套接字或设备）"_s;
}

// Creates `folder` and every missing parent; folders created here get `mode`.
void makeFolders(const QString& folder, mode_t mode) {
    const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
    struct stat status {};
    if (::stat(native.constData(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            fail(cannotCreateFolder, folder, ENOTDIR);
        return;
    }
    for (qsizetype end = 1; end <= native.size(); ++end) {
        if (end < native.size() && native[end] != '/')
            continue;
        const QByteArray prefix = native.first(end);
        if (::mkdir(prefix.constData(), mode) == 0)
            continue;
        const int error = errno;
        // An existing folder is fine, also one we could not have created ourselves.
        if (::stat(prefix.constData(), &status) != 0)
            fail(cannotCreateFolder, folder, error);
        if (!S_ISDIR(status.st_mode))
            fail(cannotCreateFolder, folder, ENOTDIR);
    }
}

bool writeFully(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(std::min<qsizetype>(size, 1 << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Makes the folder's entries (a rename into it) durable. Failures change nothing the user can act on.
void syncFolder(const QByteArray& folder) {
    const FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

QByteArray randomSuffix() {
    QByteArray suffix(randomLength + 1, '.');
    for (int i = 1; i <= randomLength; ++i)
        suffix[i] = nameCharacters[QRandomGenerator::global()->bounded(int(sizeof nameCharacters - 1))];
    return suffix;
}

bool isLeftoverOf(QByteArrayView entry, QByteArrayView name) {
    if (entry.size() != name.size() + 1 + randomLength || !entry.startsWith(name) || entry[name.size()] != '.')
        return false;
    for (const char c : entry.sliced(name.size() + 1)) {
        if (!std::strchr(nameCharacters, c) || c == 0)
            return false;
    }
    return true;
}

// Opens a regular file for reading. Refuses folders, pipes and devices by their status before
// opening, and again by the status of what was opened, in case the path changed in between.
FileDescriptor openRegular(const QString& path, struct stat& status) {
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &status) != 0)
        fail(cannotRead, path, errno);
    if (const QString why = notAFile(status.st_mode); !why.isEmpty())
        fail(cannotRead, path, why);
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        fail(cannotRead, path, errno);
    if (::fstat(fd.get(), &status) != 0)
        fail(cannotRead, path, errno);
    if (const QString why = notAFile(status.st_mode); !why.isEmpty())
        fail(cannotRead, path, why);
    return fd;
}

// Up to `maxBytes` bytes from the start of the open file (all of it when negative).
QByteArray readOpen(const QString& path, int fd, qint64 sizeHint, qint64 maxBytes) {
    QByteArray bytes;
    qint64 capacity = maxBytes < 0 ? sizeHint + 1 : std::min(sizeHint + 1, maxBytes);
    bytes.resize(std::max<qint64>(capacity, 1));
    qsizetype filled = 0;
    for (;;) {
        if (maxBytes >= 0 && filled >= maxBytes)
            break;
        if (filled == bytes.size())
            bytes.resize(maxBytes < 0 ? bytes.size() * 2 : std::min<qint64>(bytes.size() * 2, maxBytes));
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(cannotRead, path, errno);
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace

void refuseLargerThan(const QString& path, qint64 size, qint64 limit) {
    if (limit >= 0 && size > limit)
        fail(cannotWrite, path, u"内容超过 %1 MB"_s.arg(limit / 1'000'000));
}

void writeAtomically(const QString& path, const QByteArray& bytes, Privacy privacy) {
    const bool personal = privacy == Privacy::personal;
    const QString folder = QFileInfo(path).absolutePath();
    makeFolders(folder, personal ? 0700 : 0777);

    QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat existing {};
    bool exists = ::lstat(target.constData(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode)) {
        // A link is written through, as an editor would: the file it names is replaced.
        char resolved[PATH_MAX];
        if (::realpath(target.constData(), resolved)) {
            target = QByteArray(resolved);
            exists = ::stat(target.constData(), &existing) == 0;
        } else {
            exists = false; // a dangling link is replaced by the file
        }
    }
    if (exists && S_ISDIR(existing.st_mode))
        fail(cannotWrite, path, EISDIR);

    QByteArray temporary;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        temporary = target + randomSuffix();
        fd.reset(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        personal ? 0600 : 0666));
        if (fd.get() < 0 && errno != EEXIST)
            fail(cannotWrite, path, errno);
    }
    if (fd.get() < 0)
        fail(cannotWrite, path, EEXIST);

    const auto abandon = [&](int error) {
        ::unlink(temporary.constData());
        fail(cannotWrite, path, error);
    };
    // A personal file is the user's alone whatever the process's file mode mask; a shared one keeps
    // the permissions of the file it replaces.
    if (personal)
        ::fchmod(fd.get(), 0600);
    else if (exists && S_ISREG(existing.st_mode))
        ::fchmod(fd.get(), existing.st_mode & 07777);
    if (!writeFully(fd.get(), bytes.constData(), bytes.size()))
        abandon(errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        abandon(errno);
    const int closed = ::close(fd.get());
    const int closeError = errno;
    fd.release();
    if (closed != 0 && closeError != EINTR)
        abandon(closeError);
    if (::rename(temporary.constData(), target.constData()) != 0)
        abandon(errno);
    const qsizetype slash = target.lastIndexOf('/');
    syncFolder(slash > 0 ? target.first(slash) : QByteArray("/"));
}

QByteArray readAll(const QString& path, qint64 maxBytes) {
    struct stat status {};
    const FileDescriptor fd = openRegular(path, status);
    return readOpen(path, fd.get(), status.st_size, maxBytes);
}

QByteArray readWhole(const QString& path, qint64 limit) {
    struct stat status {};
    const FileDescriptor fd = openRegular(path, status);
    const QString tooLarge = u"文件超过 %1 MB"_s.arg(limit / 1'000'000);
    if (limit >= 0 && status.st_size > limit)
        fail(cannotRead, path, tooLarge);
    // One byte past the limit tells a file that grew meanwhile.
    QByteArray bytes = readOpen(path, fd.get(), status.st_size, limit < 0 ? -1 : limit + 1);
    if (limit >= 0 && bytes.size() > limit)
        fail(cannotRead, path, tooLarge);
    return bytes;
}

void removeLeftovers(const QString& folder, const QStringList& names) {
    const QByteArray native = QFile::encodeName(folder);
    const DirectoryHandle dir(native);
    if (!dir.get())
        return;
    QList<QByteArray> encodedNames;
    for (const QString& name : names)
        encodedNames.append(QFile::encodeName(name));
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView entryName(entry->d_name);
        const bool leftover = std::any_of(encodedNames.cbegin(), encodedNames.cend(),
                                          [&](const QByteArray& name) { return isLeftoverOf(entryName, name); });
        struct stat status {};
        if (leftover && ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

} // namespace CatalogPersistence
