#include "platform/StartupWork.h"

#include <QThreadPool>

#include <algorithm>
#include <system_error>

#ifdef TOOLGROVE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace StartupWork {

FontConfiguration::FontConfiguration() {
#ifdef TOOLGROVE_HAVE_FONTCONFIG
    // The configuration is the library's own, shared by every thread: Qt's font database finds it
    // read. Without a thread, the first font reads it as it always would.
    try {
        m_reader = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
#endif
}

FontConfiguration::~FontConfiguration() {
    wait();
}

void FontConfiguration::wait() {
    if (m_reader.joinable())
        m_reader.join();
}

IconDrawings::IconDrawings() {
    try {
        m_parser = std::thread([this] { m_parsed = Icons::parseAll(); });
    } catch (const std::system_error&) {
    }
}

IconDrawings::~IconDrawings() {
    if (m_parser.joinable())
        m_parser.join();
}

void IconDrawings::handOver() {
    if (!m_parser.joinable())
        return;
    m_parser.join();
    Icons::adopt(m_parsed);
    m_parsed.clear();
}

void limitPaintThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), 2));
}

} // namespace StartupWork
