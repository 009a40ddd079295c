/*
 * Makes a folder level by level, then accepts it only if it is a real directory of the effective
 * user without group or other permission bits.
 */
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

bool isPrivate(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

bool ensure(const QString& path) {
    const QByteArray native = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
    // For "/a/b" this makes "/a", then "/a/b"; results are ignored because the final check
    // decides.
    for (qsizetype end = 1; end <= native.size(); ++end) {
        if (end == native.size() || native[end] == '/')
            ::mkdir(native.first(end).constData(), 0700); // an existing one stays as it is
    }
    return isPrivate(path);
}

} // namespace PrivateFolder
