#include "LocalVolume.h"

#include <QtGlobal>

#include <sys/stat.h>
#if defined(Q_OS_LINUX)
#include <QFile>
#include <QList>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#elif defined(Q_OS_DARWIN) || defined(Q_OS_FREEBSD)
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace LocalVolume {

#if defined(Q_OS_LINUX)

namespace {

// Super-block magic numbers of network and distributed file systems (see linux/magic.h).
constexpr unsigned long networkMagics[] = {
    0x6969,     // nfs
    0x517B,     // smb
    0xFF534D42, // cifs
    0xFE534D42, // smb2
    0x5346414F, // afs (OpenAFS and kAFS)
    0x6B414653, // kAFS
    0x01021997, // 9p
    0x73757245, // coda
    0x564C,     // ncpfs
    0x00C36400, // ceph
    0x0BD00BD0, // lustre
    0x20030528, // orangefs
};

constexpr unsigned long fuseMagic = 0x65735546;

// FUSE back-ends that serve files from another machine, as named in the mount table ("fuse.NAME").
constexpr const char* networkFuseTypes[] = {
    "fuse.sshfs",     "fuse.rclone",     "fuse.s3fs",   "fuse.curlftpfs", "fuse.gcsfuse",
    "fuse.glusterfs", "fuse.smbnetfs",   "fuse.davfs",  "fuse.httpdirfs", "fuse.goofys",
    "fuse.juicefs",   "fuse.gvfsd-fuse", "fuse.cephfs", "fuse.ceph-fuse", "fuse.afpfs",
};

// The type of the FUSE mount holding `path`, from this process's mount table (empty when unknown).
QByteArray fuseType(const QByteArray& path) {
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return {};
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    const QByteArray device = QByteArray::number(major(status.st_dev)) + ':' + QByteArray::number(minor(status.st_dev));
    // Each line: id parent major:minor root mount-point options [optional fields] - type source ...
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields.at(2) != device)
            continue;
        const qsizetype separator = fields.indexOf("-");
        if (separator >= 0 && separator + 1 < fields.size())
            return fields.at(separator + 1);
    }
    return {};
}

} // namespace

bool isLocal(const QByteArray& path) {
    struct statfs volume {};
    if (::statfs(path.constData(), &volume) != 0)
        return true;
    const auto magic = static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFUL;
    for (const unsigned long network : networkMagics) {
        if (magic == network)
            return false;
    }
    if (magic == fuseMagic) {
        const QByteArray type = fuseType(path);
        for (const char* network : networkFuseTypes) {
            if (type == network)
                return false;
        }
    }
    return true;
}

#elif defined(Q_OS_DARWIN) || defined(Q_OS_FREEBSD)

bool isLocal(const QByteArray& path) {
    struct statfs volume {};
    if (::statfs(path.constData(), &volume) != 0)
        return true;
    return (volume.f_flags & MNT_LOCAL) != 0;
}

#else

bool isLocal(const QByteArray&) {
    return true;
}

#endif

} // namespace LocalVolume
