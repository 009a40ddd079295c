#include "CatalogPersistence.h"

#include "CoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace CatalogPersistence {

namespace {

QString reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return u"权限不足"_s;
    case ENOSPC:
    case EDQUOT:
        return u"磁盘空间不足"_s;
    case EROFS:
        return u"文件系统为只读"_s;
    case ENOENT:
        return u"文件或文件夹不存在"_s;
    case ENOTDIR:
        return u"路径中有一项不是文件夹"_s;
    case EISDIR:
        return u"目标是一个文件夹"_s;
    case EEXIST:
        return u"同名项目已存在"_s;
    default:
        return error != 0 ? QString::fromLocal8Bit(strerror(error)) : u"未知错误"_s;
    }
}

[[noreturn]] void fail(const QString& what, const QString& path, int error) {
    throw CoreError(u"%1 “%2”：%3。"_s.arg(what, QDir::toNativeSeparators(path), reason(error)));
}

} // namespace

void writeAtomically(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder))
        fail(u"无法创建文件夹"_s, folder, errno);

    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        fail(u"无法写入文件"_s, path, errno);
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int error = errno;
        file.cancelWriting();
        fail(u"无法写入文件"_s, path, error);
    }
    errno = 0;
    if (!file.commit())
        fail(u"无法写入文件"_s, path, errno);
}

QByteArray readAll(const QString& path, qint64 maxBytes) {
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        fail(u"无法读取文件"_s, path, errno);
    errno = 0;
    QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        fail(u"无法读取文件"_s, path, errno);
    return bytes;
}

} // namespace CatalogPersistence
