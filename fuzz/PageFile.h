#pragma once

#include <QByteArray>
#include <QString>

// A manual page file the summary reader opens by path: the fuzz input is written to it before every
// run. It lives in a private folder that is removed when the process ends.
class PageFile {
public:
    // `name` is the file name, for example "tool.1.gz"; the ending decides how the page is read.
    explicit PageFile(const char* name);
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    ~PageFile();

    // Replaces the file's contents; its path.
    const QString& write(const QByteArray& bytes);

private:
    QByteArray m_folder;
    QByteArray m_native;
    QString m_path;
};
