#pragma once

#include <QByteArray>

#include <dirent.h>
#include <unistd.h>

// Owners of the raw handles the core opens, closed on every path out of the scope that holds them.

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Gives up ownership without closing (the caller closed it, or keeps it).
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

class DirectoryHandle {
public:
    explicit DirectoryHandle(const QByteArray& path) : m_dir(::opendir(path.constData())) {}
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    ~DirectoryHandle() {
        if (m_dir)
            ::closedir(m_dir);
    }

    DIR* get() const { return m_dir; }

private:
    DIR* m_dir;
};
