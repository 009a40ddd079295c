/*
 * Reads and replaces whole files through Unix calls, turning each failure into a CoreError that
 * names the path and gives a Chinese reason. A save resolves the real target, fills a temporary
 * file in the same folder, syncs it and renames it into place, so the order of those steps decides
 * what a crash can leave. Reads of named files check the file type before and after opening, then
 * share one loop that grows its buffer until the end or a byte limit. Clean-up recognises
 * leftovers by name alone, so the code that builds temporary names and the code that matches them
 * must change together.
 */
#include "CatalogPersistence.h"

#include "Prefault.h"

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
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace CatalogPersistence {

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
    case EBADF:
        return u"文件描述符无效或已关闭"_s;
    case EPIPE:
        return u"管道的读取端已关闭"_s;
    case 0:
        return u"未知错误"_s;
    default:
        return u"系统错误（代码 %1）"_s.arg(error);
    }
}

namespace {

// Characters of the random part of a temporary name.
constexpr char nameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// isLeftoverOf() tests for exactly this length, so temporary files written under another length
// would no longer be recognised.
constexpr int randomLength = 6;
const QString temporaryPrefix = u".toolgrove-"_s;
const QString temporarySuffix = u".tmp"_s;
// Longer target names are left out of the temporary name, which must stay within the file system's
// limit of 255 bytes.
constexpr qsizetype maxNameInTemporary = 200;

[[noreturn]] void fail(const QString& what, const QString& path, const QString& why) {
    throw CoreError(u"%1 “%2”：%3。"_s.arg(what, QDir::toNativeSeparators(path), why));
}

// `error` is a copy of errno made at the call, so the string work done for the message cannot
// change it.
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
    // cleanPath() removes doubled and trailing slashes, so the loop below never meets an empty
    // path component.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
    struct stat status {};
    if (::stat(native.constData(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            fail(cannotCreateFolder, folder, ENOTDIR);
        return;
    }
    // Tries each prefix that ends before a slash or at the end of the path: "/a/b" gives "/a" at 2
    // and "/a/b" at 4. Starting at 1 skips the root's own slash.
    for (qsizetype end = 1; end <= native.size(); ++end) {
        if (end < native.size() && native[end] != '/')
            continue;
        const QByteArray prefix = native.first(end);
        if (::mkdir(prefix.constData(), mode) == 0)
            continue;
        // Saved before stat() can overwrite it. mkdir() may report EEXIST, but also a missing
        // permission or a read-only file system for a folder that is there, so stat() decides and
        // this value serves only for the message.
        const int error = errno;
        // An existing folder is fine, also one we could not have created ourselves.
        if (::stat(prefix.constData(), &status) != 0)
            fail(cannotCreateFolder, folder, error);
        if (!S_ISDIR(status.st_mode))
            fail(cannotCreateFolder, folder, ENOTDIR);
    }
}

// write() may take fewer bytes than asked, so the rest is offered again until nothing is left. On
// false, errno still holds the reason for the caller.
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

QString randomPart() {
    QString random(randomLength, u' ');
    // The array's size counts its terminating zero; without the subtraction that zero could be
    // drawn as a character.
    for (int i = 0; i < randomLength; ++i)
        random[i] = QLatin1Char(nameCharacters[QRandomGenerator::global()->bounded(int(sizeof nameCharacters - 1))]);
    return random;
}

bool isLeftoverOf(const QString& entry, const QString& name) {
    const QString head = temporaryPrefix + name + u'-';
    // For "catalog.json" the head has 24 characters, so a match has exactly 24 + 6 + 4 = 34. The
    // length is tested first, which also keeps the slice below in range.
    if (entry.size() != head.size() + randomLength + temporarySuffix.size() || !entry.startsWith(head) ||
        !entry.endsWith(temporarySuffix))
        return false;
    const QStringView random = QStringView(entry).sliced(head.size(), randomLength);
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        // strchr() also finds the terminating zero, hence the test for it. The bound of 128 stops
        // a wider character from passing once narrowed: U+0161 would become 0x61, an "a".
        return c.unicode() < 128 && c != u'\0' && std::strchr(nameCharacters, char(c.unicode()));
    });
}

// Opens a regular file for reading. Refuses folders, pipes and devices by their status before
// opening, and again by the status of what was opened, in case the path changed in between.
FileDescriptor openRegular(const QString& path, struct stat& status) {
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &status) != 0)
        fail(cannotRead, path, errno);
    if (const QString why = notAFile(status.st_mode); !why.isEmpty())
        fail(cannotRead, path, why);
    // O_NONBLOCK keeps open() from waiting for a writer should a pipe have taken the path since
    // the check; it changes nothing for a regular file.
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        fail(cannotRead, path, errno);
    // Overwrites the earlier status, so the size the caller gets belongs to the file actually
    // opened.
    if (::fstat(fd.get(), &status) != 0)
        fail(cannotRead, path, errno);
    if (const QString why = notAFile(status.st_mode); !why.isEmpty())
        fail(cannotRead, path, why);
    return fd;
}

// Up to `maxBytes` bytes from the start of the open file (all of it when negative).
QByteArray readOpen(const QString& path, int fd, qint64 sizeHint, qint64 maxBytes) {
    QByteArray bytes;
    // The extra byte leaves room for the read that reports the end: a file of 1000 bytes fills
    // 1000 of 1001, and the next read returns 0 without the buffer being doubled.
    qint64 capacity = maxBytes < 0 ? sizeHint + 1 : std::min(sizeHint + 1, maxBytes);
    // At least one byte, since doubling an empty buffer would never enlarge it. With `maxBytes` 0
    // the loop stops at once and the result is truncated to nothing.
    bytes.resize(std::max<qint64>(capacity, 1));
    Prefault::block(bytes.data(), static_cast<size_t>(bytes.size()));
    qsizetype filled = 0;
    for (;;) {
        if (maxBytes >= 0 && filled >= maxBytes)
            break;
        // `filled` is below `maxBytes` here, so the buffer really grows, even when capped. A read
        // of zero bytes would return 0 and be mistaken for the end.
        if (filled == bytes.size())
            bytes.resize(maxBytes < 0 ? bytes.size() * 2 : std::min<qint64>(bytes.size() * 2, maxBytes));
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A pipe that another program set to not wait: wait here for the next bytes.
                pollfd ready{fd, POLLIN, 0};
                ::poll(&ready, 1, -1);
                // The result of poll() is not needed: the next read delivers the bytes, the end or
                // the error.
                continue;
            }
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

void makeFolders(const QString& folder, Privacy privacy) {
    // The process's file mode mask still applies to both modes, so shared folders usually end up
    // narrower than 0777.
    makeFolders(folder, privacy == Privacy::personal ? 0700 : 0777);
}

void refuseLargerThan(const QString& path, qint64 size, qint64 limit) {
    // A size equal to the limit passes. The message counts a megabyte as 1,000,000 bytes, so
    // 20'000'000 reads as 20 MB.
    if (limit >= 0 && size > limit)
        fail(cannotWrite, path, u"内容超过 %1 MB"_s.arg(limit / 1'000'000));
}

void writeAtomically(const QString& path, const QByteArray& bytes, Privacy privacy, Folder folderPolicy) {
    const bool personal = privacy == Privacy::personal;
    const QString folder = QFileInfo(path).absolutePath();
    if (folderPolicy == Folder::create) {
        makeFolders(folder, personal ? 0700 : 0777);
    } else {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
            fail(cannotWrite, path,
                 errno == ENOENT ? u"文件夹 “%1” 不存在"_s.arg(QDir::toNativeSeparators(folder)) : reason(errno));
        if (!S_ISDIR(status.st_mode))
            fail(cannotWrite, path, ENOTDIR);
    }

    QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat existing {};
    // lstat() looks at the link itself; stat() would hide that the target is one.
    bool exists = ::lstat(target.constData(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode)) {
        // A link is written through, as an editor would: the file it names is replaced.
        char resolved[PATH_MAX];
        if (::realpath(target.constData(), resolved)) {
            // From here on the real file is the target, so the temporary file is made in its
            // folder, the rename stays within one file system, and the link itself survives.
            target = QByteArray(resolved);
            exists = ::stat(target.constData(), &existing) == 0;
        } else {
            exists = false; // a dangling link is replaced by the file
        }
    }
    // Only a regular file is replaced: a pipe, a device or a socket would become a file.
    if (exists) {
        if (const QString why = notAFile(existing.st_mode); !why.isEmpty())
            fail(cannotWrite, path, why);
    }

    const qsizetype slash = target.lastIndexOf('/');
    // A target directly in the root has its slash at 0, where first(0) would give an empty folder.
    const QByteArray targetFolder = slash > 0 ? target.first(slash) : QByteArray("/");
    const QString targetName = QFile::decodeName(target.sliced(slash + 1));
    // Measured in encoded bytes, not characters: 70 Chinese characters of three bytes each make
    // 210 and are left out. At the limit the whole name takes 11 + 200 + 1 + 6 + 4 = 222 bytes.
    const QString embeddedName = QFile::encodeName(targetName).size() <= maxNameInTemporary ? targetName : QString();
    QByteArray temporary;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        temporary = targetFolder + '/' + QFile::encodeName(temporaryName(embeddedName, randomPart()));
        // O_EXCL makes the call fail when the name is taken, so no existing file is overwritten;
        // only that failure draws another random part. A personal file starts with 0600, so it is
        // not open to others even before fchmod().
        fd.reset(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        personal ? 0600 : 0666));
        if (fd.get() < 0 && errno != EEXIST)
            fail(cannotWrite, path, errno);
    }
    if (fd.get() < 0)
        fail(cannotWrite, path, EEXIST);

    // Once the temporary file exists, failures must go through here or it stays behind. `error` is
    // taken by value because unlink() may change errno.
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
    // Must come before the rename, or a crash could leave the target's name on incomplete
    // contents. EINVAL means that the file system cannot sync this file, and the save goes on
    // without it.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        abandon(errno);
    // Closed by hand because some file systems report a failed write only now, and the file must
    // not replace the target then.
    const int closed = ::close(fd.get());
    const int closeError = errno;
    // Released whatever close() returned: Linux frees the number even on an error, and a second
    // close could hit a descriptor opened since by another thread.
    fd.release();
    if (closed != 0 && closeError != EINTR)
        abandon(closeError);
    if (::rename(temporary.constData(), target.constData()) != 0)
        abandon(errno);
    // The new file is already in place, so a failure here does not fail the save.
    syncFolder(targetFolder);
}

QByteArray readStream(int fd, const QString& name, qint64 maxBytes) {
    // 64 KiB is only the first buffer size, not a limit. The descriptor stays open and remains the
    // caller's.
    return readOpen(name, fd, 64 * 1024, maxBytes);
}

QString temporaryName(const QString& fileName, const QString& random) {
    return temporaryPrefix + fileName + u'-' + random + temporarySuffix;
}

QByteArray readAll(const QString& path, qint64 maxBytes) {
    struct stat status {};
    const FileDescriptor fd = openRegular(path, status);
    // The size is a hint: a file that grows is still read to its end, and one that reports size 0
    // starts with a single byte and doubles from there.
    return readOpen(path, fd.get(), status.st_size, maxBytes);
}

QByteArray readFileOrPipe(const QString& path, qint64 maxBytes) {
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    // A failed stat() goes to readAll() as well, which meets the same error and reports it.
    if (::stat(native.constData(), &status) != 0 || !S_ISFIFO(status.st_mode))
        return readAll(path, maxBytes);
    // Opened without O_NONBLOCK on purpose: open() waits for a writer, whereas a non-blocking read
    // before one arrives would look like the end.
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        fail(cannotRead, path, errno);
    if (::fstat(fd.get(), &status) != 0)
        fail(cannotRead, path, errno);
    if (!S_ISFIFO(status.st_mode))
        fail(cannotRead, path, notAFile(status.st_mode));
    return readStream(fd.get(), path, maxBytes);
}

namespace {

[[noreturn]] void failTooLarge(const QString& path, qint64 limit) {
    fail(cannotRead, path, u"文件超过 %1 MB"_s.arg(limit / 1'000'000));
}

// openRegular(), refusing a file larger than `limit` bytes (when that is not negative) unread.
FileDescriptor openWithin(const QString& path, qint64 limit, struct stat& status) {
    FileDescriptor fd = openRegular(path, status);
    // Uses the size of the opened file, not of whatever the path named earlier.
    if (limit >= 0 && status.st_size > limit)
        failTooLarge(path, limit);
    return fd;
}

} // namespace

FileDescriptor openWhole(const QString& path, qint64 limit) {
    struct stat status {};
    // The limit is checked only at opening; a caller reading in parts must allow for a file that
    // grows later.
    return openWithin(path, limit, status);
}

QByteArray readWhole(const QString& path, qint64 limit) {
    struct stat status {};
    const FileDescriptor fd = openWithin(path, limit, status);
    // One byte past the limit tells a file that grew meanwhile.
    QByteArray bytes = readOpen(path, fd.get(), status.st_size, limit < 0 ? -1 : limit + 1);
    if (limit >= 0 && bytes.size() > limit)
        failTooLarge(path, limit);
    return bytes;
}

QStringList findLeftovers(const QString& folder, const QStringList& names) {
    QStringList found;
    const DirectoryHandle dir(QFile::encodeName(folder));
    // A folder that is missing or cannot be opened counts as having no leftovers.
    if (!dir.get())
        return found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QString entryName = QFile::decodeName(entry->d_name);
        const bool leftover = std::any_of(names.cbegin(), names.cend(),
                                          [&](const QString& name) { return isLeftoverOf(entryName, name); });
        struct stat status {};
        // The status is that of the entry itself, so a symbolic link with a matching name is not
        // listed.
        if (leftover && ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            found.append(entryName);
    }
    return found;
}

void removeLeftovers(const QString& folder, const QStringList& names) {
    // The list is complete before the first deletion, so the folder is not changed while being
    // read. Nothing here tells a leftover from the temporary file of a save still running, whose
    // rename would then fail; callers must rule that out first.
    for (const QString& name : findLeftovers(folder, names))
        ::unlink(QFile::encodeName(QDir(folder).filePath(name)).constData());
}

} // namespace CatalogPersistence
