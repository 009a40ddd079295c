#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// The whole content of a file; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits a generous delay, the time a test allows for what must not wait; false when `stop` was
// requested first.
inline bool waitedUnlessStopped(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; }) && !stop.stop_requested();
}

// A writer for a pipe that has none: it opens the pipe only after a generous delay, unless stopped
// first. A reader that waits for a writer is therefore released late, which the test notices
// through `released()`; a reader that does not wait is done long before.
class LatePipeWriter {
public:
    explicit LatePipeWriter(const QString& pipe)
        : m_thread([this, path = QFile::encodeName(pipe)](std::stop_token stop) {
              if (!waitedUnlessStopped(stop))
                  return;
              m_released = true;
              const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          }) {}

    // Stops the writer (if it has not come yet) and tells whether it had to release the reader.
    bool stopAndCheckReleased() {
        m_thread.request_stop();
        m_thread.join();
        return m_released;
    }

private:
    std::atomic<bool> m_released = false;
    std::jthread m_thread; // last: started after m_released exists
};
