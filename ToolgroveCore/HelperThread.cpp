/*
 * Runs work on a std::thread whose joinable state alone tells whether a wait is due.
 */
#include "HelperThread.h"

#include <system_error>

HelperThread::HelperThread(std::function<void()> work) {
    if (!work)
        return;
    try {
        m_thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
    }
}

HelperThread::~HelperThread() {
    // Destroying a still joinable std::thread would terminate the program.
    join();
}

bool HelperThread::join() {
    if (!m_thread.joinable())
        return false;
    m_thread.join();
    return true;
}
