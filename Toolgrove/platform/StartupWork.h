#pragma once

#include "HelperThread.h"
#include "theme/Icons.h"

// Work of the window's start that need not wait its turn on the interface thread, or that the
// interface thread should not pay for. Each piece runs on a HelperThread; where none can be made,
// the interface thread does the work itself when it needs it.
namespace StartupWork {

// Reads the system's font configuration on a helper thread while the application object and the
// store are made. The window's first font otherwise reads it on the interface thread: some fifty
// configuration files, a few milliseconds. Where Qt finds its fonts without fontconfig, nothing
// happens.
class FontConfiguration {
public:
    FontConfiguration();

    // Returns once the configuration is read; called before the first font is asked for, so that
    // the interface thread never reads it a second time beside the helper, and before the
    // application object goes, which asks for the configuration once more.
    void wait() { m_reader.join(); }

private:
    HelperThread m_reader;
};

// Parses the icons' drawings on a helper thread while the store is made and the font configuration
// read; the window's first frame draws some twenty icons, and parsing them was about 1.5 ms of it.
// Made once the application object exists.
class IconDrawings {
public:
    IconDrawings();

    // Waits for the parse and hands the drawings to the icons; on the interface thread, before the
    // first icon is drawn. Without a helper thread, each icon is parsed when it is first drawn.
    void handOver();

private:
    Icons::Drawings m_parsed; // before the parser, which writes it until it is joined
    HelperThread m_parser;
};

// Qt 6.4's raster painting hands every tall fill to the global thread pool, which starts one thread
// per processor on the first such fill; the first frame then waits while a dozen threads are made.
// The window's fills are light: two threads do them. (Later versions of Qt give painting a pool of
// its own, and this changes nothing there; the window uses the global pool for nothing else.)
void limitPaintThreads();

} // namespace StartupWork
