#pragma once

#include "Json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct ScanResult;

// What came and went on the machine: each scan's command names are compared with the names known
// before it. A name that appears is kept with the time of the scan that first saw it, a name that
// disappears with the time of the scan that missed it. It lives in a file of its own beside the
// catalog, so the catalog file keeps the form that every version of the program reads.
//
// Only commands with a file count: the shell's builtins come and go with the shell that lists them.
struct CatalogChanges {
    QSet<QString> known;                   // the names after the latest scan
    QHash<QString, QDateTime> appeared;    // name -> the scan that first saw it (UTC)
    QHash<QString, QDateTime> disappeared; // name -> the scan that first missed it (UTC)
    // False while the known names come only from scans cut short by a limit: the first complete
    // scan then sets the starting point instead of reporting what the short scans missed as new.
    bool complete = true;

    bool operator==(const CatalogChanges&) const = default;

    // How long a change counts as recent.
    static constexpr int recentDays = 30;
    // Changes older than this are dropped when the next scan is recorded.
    static constexpr int keptDays = 90;
    static inline const QString fileName = QStringLiteral("changes.json");

    // The record after `scan`. Without a `previous` record (the first scan on this machine) nothing
    // is marked. A scan that was cut short adds what it found but reports nothing as gone.
    static CatalogChanges after(const std::optional<CatalogChanges>& previous, const ScanResult& scan);

    // Names that appeared less than recentDays before `now` and are still known, newest first, then
    // by name; the same for the names that disappeared.
    QStringList recentlyAppeared(const QDateTime& now) const;
    QStringList recentlyDisappeared(const QDateTime& now) const;
    // The latest change of either kind; nothing when there has been none.
    std::optional<QDateTime> lastChange() const;
    // The latest change is less than recentDays before `now`.
    bool hasRecentChange(const QDateTime& now) const;
};

QJsonObject toJson(const CatalogChanges& changes);
template <> CatalogChanges fromJson<CatalogChanges>(const QJsonObject& object);
