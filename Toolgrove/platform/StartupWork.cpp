#include "platform/StartupWork.h"

#include <QThreadPool>

#include <algorithm>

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
