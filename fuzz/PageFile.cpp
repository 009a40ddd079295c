/*
 * Keeps one scratch file in a freshly made folder and rewrites it on request, returning the same
 * path each time, so code that reads by path can be fed bytes.
 */
#include "PageFile.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

PageFile::PageFile(const char* name) {
    // A folder in memory where there is one: every run rewrites the file.
    const QString base = QDir(u"/dev/shm"_s).isReadable() ? u"/dev/shm"_s : QDir::tempPath();
    m_folder = QFile::encodeName(base) + "/page-fuzz-XXXXXX";
    if (!::mkdtemp(m_folder.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    // mkdtemp has put the real name into m_folder's own buffer, so the path can only be built now.
    m_native = m_folder + '/' + name;
    m_path = QFile::decodeName(m_native);
}

PageFile::~PageFile() {
    ::unlink(m_native.constData());
    ::rmdir(m_folder.constData());
}

const QString& PageFile::write(const QByteArray& bytes) {
    const int fd = ::open(m_native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) {
        std::perror("write");
        std::abort();
    }
    ::close(fd);
    return m_path;
}
