#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

// Finds the machine's manual pages, pulls a one-line summary out of a page's NAME section without
// running anything, and renders a whole page as text through the system formatter.
namespace ManualReader {

// Command name -> path of its manual page, from the standard roots and the "share/man" folder
// beside each directory. Bounded by 132 roots, a number of entries (10,000 on macOS; on Linux enough
// for a tree of 100,000 pages) and 2 seconds; a stop returns what was found so far. A versioned page
// ("python3.11.1.gz") is filed under its full name, and under the short one ("python3") when no page
// has that name of its own.
QHash<QString, QString> index(const QStringList& directories, std::stop_token stop = {});

// The trees every index consults first, in order: "/usr/share/man" and the other usual places.
const QStringList& standardRoots();

#ifdef Q_OS_MACOS
inline constexpr qint64 maxIndexEntries = 10'000;
#else
// A Debian machine with a large tool suite holds 18,000 pages in section 1 alone; the index reads a
// tree of 100,000 pages whole (the time limit still bounds it).
inline constexpr qint64 maxIndexEntries = 250'000;
#endif

// index() with `roots` in place of the standard roots (the scanner passes its own through; tests use
// fixture trees) and at most `maxEntries` directory entries.
QHash<QString, QString> indexFromRoots(const QStringList& directories, const QStringList& roots, std::stop_token stop,
                                       qint64 maxEntries = maxIndexEntries);

// The one-line summary of a page (plain or gzip-compressed), or nothing.
std::optional<QString> summary(const QString& path, const QString& name);

// The summaries of many pages, in their order, read by all the processor's cores at once. Before
// each page a reader asks `keepReading` (when given; from any of the reading threads); once it says
// no, the pages not yet read have no summary.
QList<std::optional<QString>> summaries(const QStringList& paths, const std::function<bool()>& keepReading = {});

// The address space the formatter may take. A page of megabytes renders in a few; a compressed
// page that inflates to hundreds fails instead of taking the machine's memory.
inline constexpr qint64 formatterMemoryBytes = 256 * 1024 * 1024;

// The page rendered as plain text, at most 60,000 characters, or a fixed message on any failure
// (a stop through `stop` included). The formatter runs in the page's manual root, where the page's
// references to other pages start, limited in time (4 s) and memory (formatterMemoryBytes).
QString document(const QString& path, std::stop_token stop = {});

} // namespace ManualReader
