#pragma once

#include <functional>
#include <thread>

// A piece of work on a thread of its own, waited for by join() or at the latest when it goes. With
// no work, or where no thread can be made, nothing runs: the caller then does without the helper,
// as it would on a system with one processor.
class HelperThread {
public:
    explicit HelperThread(std::function<void()> work);
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Waits for the work; false when it never ran or was already waited for.
    bool join();

private:
    std::thread m_thread;
};
