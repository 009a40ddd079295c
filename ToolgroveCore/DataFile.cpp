#include "DataFile.h"

#include "CatalogPersistence.h"
#include "CoreError.h"
#include "DataFolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

DataFile::DataFile(const QString& root, const QString& name, qint64 maxBytes)
    : m_root(root), m_name(name), m_maxBytes(maxBytes) {}

QString DataFile::path() const {
    return QDir(m_root).filePath(m_name);
}

std::optional<QByteArray> DataFile::stamp() const {
    struct stat status {};
    if (::stat(QFile::encodeName(path()).constData(), &status) != 0)
        return std::nullopt;
    return QByteArray::number(static_cast<qulonglong>(status.st_dev)) + ':' +
           QByteArray::number(static_cast<qulonglong>(status.st_ino)) + ':' +
           QByteArray::number(static_cast<qlonglong>(status.st_size)) + ':' +
           QByteArray::number(static_cast<qlonglong>(status.st_mtim.tv_sec)) + '.' +
           QByteArray::number(static_cast<qlonglong>(status.st_mtim.tv_nsec));
}

bool DataFile::present() const {
    struct stat status {};
    // A data folder that is not there, or not a folder, holds no file.
    return ::stat(QFile::encodeName(path()).constData(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

QByteArray DataFile::read() const {
    return CatalogPersistence::readWhole(path(), m_maxBytes);
}

FileDescriptor DataFile::open() const {
    return CatalogPersistence::openWhole(path(), m_maxBytes);
}

void DataFile::write(const QByteArray& bytes) const {
    CatalogPersistence::refuseLargerThan(path(), bytes.size(), m_maxBytes);
    CatalogPersistence::writeAtomically(path(), bytes, CatalogPersistence::Privacy::personal);
}

std::optional<QString> DataFile::keepDamagedCopy() const {
    struct stat status {};
    const QByteArray native = QFile::encodeName(path());
    if (::stat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt; // removed meanwhile, or a pipe or folder: nothing to keep
    const QDir folder(m_root);
    const QString base = m_name.endsWith(u".json"_s) ? m_name.chopped(5) : m_name;
    QString name = base + u".damaged.json"_s;
    for (int number = 2; folder.exists(name); ++number)
        name = base + u".damaged-%1.json"_s.arg(number);
    // A second name for the same file needs no reading, also of one too large to load; where the
    // file system has no hard links, a copy.
    const QByteArray copy = QFile::encodeName(folder.filePath(name));
    if (::link(native.constData(), copy.constData()) != 0)
        CatalogPersistence::writeAtomically(folder.filePath(name), CatalogPersistence::readAll(path()),
                                            CatalogPersistence::Privacy::personal);
    return name;
}

void DataFile::throwDamaged(const std::exception& failure) const {
    throw CoreError(u"文件 “%1” 的内容无效：%2"_s.arg(QDir::toNativeSeparators(path()), CoreError::describe(failure)));
}

void DataFile::removeLeftovers() const {
    if (CatalogPersistence::findLeftovers(m_root, {m_name}).isEmpty())
        return;
    // A program that saves holds the lock from before its temporary file exists until it is renamed,
    // so under the lock every such file is a leftover.
    if (const auto lock = DataFolderLock::tryTake(m_root))
        CatalogPersistence::removeLeftovers(m_root, {m_name});
}
