#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// Finds the machine's manual pages, pulls a one-line summary out of a page's NAME section without
// running anything, and renders a whole page as text through the system formatter.
namespace ManualReader {

// Command name -> path of its manual page, from the standard roots and the "share/man" folder
// beside each directory. Bounded by 132 roots, 10,000 entries and 2 seconds; a stop returns what
// was found so far.
QHash<QString, QString> index(const QStringList& directories, std::stop_token stop = {});

// The trees every index consults first, in order: "/usr/share/man" and the other usual places.
const QStringList& standardRoots();

// index() with `roots` in place of the standard roots (the scanner passes its own through; tests use
// fixture trees).
QHash<QString, QString> indexFromRoots(const QStringList& directories, const QStringList& roots, std::stop_token stop);

// The one-line summary of a page (plain or gzip-compressed), or nothing.
std::optional<QString> summary(const QString& path, const QString& name);

// The page rendered as plain text, at most 60,000 characters, or a fixed message on any failure.
QString document(const QString& path);

} // namespace ManualReader
