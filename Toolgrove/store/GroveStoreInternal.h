#pragma once

// What the files of the store's definition share; included by them alone.

#include <QRunnable>
#include <functional>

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
        m_work();
    }

private:
    std::function<void()> m_work;
};

} // namespace StoreInternal
