#pragma once

// What the files of the store's definition share; included by them alone.

#include "store/GroveStore.h"

#include <QMutex>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <functional>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_THREAD__)
#define TOOLGROVE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOOLGROVE_THREAD_SANITIZER 1
#endif
#endif
#if defined(TOOLGROVE_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace StoreInternal {

// More rows than the tallest window shows: a long list shows this many before the rest is sorted.
constexpr qsizetype firstScreenRows = 200;

// The store's background work (loading, sorting, searching, the scan) yields to the interface thread,
// so that drawing and typing go first when they compete for a core. Qt's thread priorities change
// nothing for ordinary threads on Linux, so there the thread's own nice value is raised instead, ten
// steps above the program's (raising it needs no privilege; the pools' threads do nothing else).
inline void lowerCurrentThreadPriority() {
#if defined(Q_OS_LINUX)
    const int target = std::min(19, ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid())) + 10);
    if (::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())) != target)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), target);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

// One piece of the store's background work. The pool passes it to a worker through Qt's own locks,
// which ThreadSanitizer cannot see when Qt itself is not instrumented; in such a build the two marks
// tell it that everything done before the hand-over happens before the work runs.
class BackgroundTask final : public QRunnable {
public:
    explicit BackgroundTask(std::function<void()> work) : m_work(std::move(work)) {
#if defined(TOOLGROVE_THREAD_SANITIZER)
        __tsan_release(this);
#endif
    }

    void run() override {
#if defined(TOOLGROVE_THREAD_SANITIZER)
        __tsan_acquire(this);
#endif
        lowerCurrentThreadPriority();
        m_work();
    }

private:
    std::function<void()> m_work;
};

} // namespace StoreInternal

// Where the start-up read leaves what it read: taken by the queued call it sends the store when done,
// or earlier by a window that waits for it before its first paint.
struct GroveStore::StartupRead {
    QString root;
    QMutex mutex;
    std::optional<CachedState> state;
    QSemaphore ready;
    // The store to tell, set and cleared under `mutex`.
    GroveStore* store = nullptr;
    // Last, so it is destroyed first: it waits for the read, which uses the members above.
    QThreadPool pool;
};
