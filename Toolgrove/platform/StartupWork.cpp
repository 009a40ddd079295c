#include "platform/StartupWork.h"

#include <QThreadPool>

#include <algorithm>
#include <system_error>

#ifdef TOOLGROVE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace StartupWork {

namespace {

// fontconfig's set-up, or no work where Qt finds its fonts without it. The configuration is the
// library's own, shared by every thread: Qt's font database finds it read.
std::function<void()> fontConfigurationRead() {
#ifdef TOOLGROVE_HAVE_FONTCONFIG
    return [] { FcInit(); };
#else
    return {};
#endif
}

} // namespace

HelperThread::HelperThread(std::function<void()> work) {
    if (!work)
        return;
    try {
        m_thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
    }
}

HelperThread::~HelperThread() {
    join();
}

bool HelperThread::join() {
    if (!m_thread.joinable())
        return false;
    m_thread.join();
    return true;
}

FontConfiguration::FontConfiguration() : m_reader(fontConfigurationRead()) {}

IconDrawings::IconDrawings() : m_parser([this] { m_parsed = Icons::parseAll(); }) {}

void IconDrawings::handOver() {
    if (!m_parser.join())
        return;
    Icons::adopt(m_parsed);
    m_parsed.clear();
}

void limitPaintThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), 2));
}

} // namespace StartupWork
