#pragma once

#include "UnixHandles.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// One of the program's own files in the data folder ("library.json", "catalog.json") as both front
// ends handle it: its place, its size limit, its stamp, the checks before reading and writing, the
// copy kept of a damaged file, and failures in Chinese that name the file. Changes that depend on
// what the file holds are made under the data folder's lock (DataFolderLock).
class DataFile {
public:
    DataFile(const QString& root, const QString& name, qint64 maxBytes);

    const QString& root() const { return m_root; }
    const QString& name() const { return m_name; }
    QString path() const;
    qint64 maxBytes() const { return m_maxBytes; }

    // The file as the file system describes it (device, inode, size, modification time), after links;
    // nothing when there is none. Another stamp means another program wrote the file meanwhile.
    std::optional<QByteArray> stamp() const;
    // Whether something is at the path (a link that leads nowhere, or a data folder that is missing or
    // not a folder, counts as nothing).
    bool present() const;
    // Its bytes. Refuses, before reading, anything that is not a regular file after links and a file
    // larger than the limit. Throws CoreError naming the file.
    QByteArray read() const;
    // The file opened for reading in parts, after the same checks as read().
    FileDescriptor open() const;
    // Replaces the file atomically, readable by the user alone, after the size check. Refuses a target
    // that is not a regular file after links. Throws CoreError naming the file. The caller holds the
    // data folder's lock.
    void write(const QByteArray& bytes) const;
    // Gives the file, which could not be read, a second name beside it ("library.damaged.json", then
    // "library.damaged-2.json" ...) before a save replaces it. The name given, or nothing when no
    // regular file is there to keep.
    std::optional<QString> keepDamagedCopy() const;
    // A failure to decode the file's content, as the file's failure: names the file.
    [[noreturn]] void throwDamaged(const std::exception& failure) const;
    // Deletes what interrupted saves of this file left in the folder, unless another program is saving.
    void removeLeftovers() const;

private:
    QString m_root;
    QString m_name;
    qint64 m_maxBytes;
};
