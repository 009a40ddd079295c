/*
 * Compares the command names of a scan with the names known before it and keeps two time maps, one
 * for arrivals and one for losses. The update works on a copy of the previous record and drops old
 * entries at the end; the queries then filter those maps against a time the caller passes in.
 * Whether a scan was complete decides what may be concluded from it: a name missing from a short
 * scan proves nothing. The JSON functions carry the record from one run to the next.
 */
#include "CatalogChanges.h"

#include "CommandScanner.h"
#include "ScanResult.h"
#include "Text.h"

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

QSet<QString> namesWithFiles(const ScanResult& scan) {
    QSet<QString> names;
    names.reserve(scan.commands.size());
    for (const CommandRecord& record : scan.commands) {
        if (!record.paths.isEmpty())
            names.insert(record.name);
    }
    return names;
}

bool isRecent(const QDateTime& when, const QDateTime& now) {
    // The limit itself is excluded: a change exactly 30 days old is no longer recent. A time later
    // than `now` gives a negative difference and so counts as recent.
    return when.secsTo(now) < qint64(CatalogChanges::recentDays) * 24 * 3600;
}

// Names whose time is recent, newest first, then by name.
QStringList recentNames(const QHash<QString, QDateTime>& times, const QDateTime& now,
                        const std::function<bool(const QString&)>& keep) {
    QList<std::pair<QDateTime, QString>> recent;
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        if (isRecent(it.value(), now) && keep(it.key()))
            recent.append({it.value(), it.key()});
    }
    // One scan stamps all its changes with the same time, so ties are common; the hash has no
    // stable order, and the name key settles them.
    std::sort(recent.begin(), recent.end(), [](const auto& left, const auto& right) {
        if (left.first != right.first)
            return left.first > right.first;
        return Text::nameSortKey(left.second) < Text::nameSortKey(right.second);
    });
    QStringList names;
    names.reserve(recent.size());
    for (const auto& entry : std::as_const(recent))
        names.append(entry.second);
    return names;
}

void dropOlderThan(QHash<QString, QDateTime>& times, const QDateTime& limit) {
    times.removeIf([&](const auto& entry) { return entry.value() < limit; });
}

QJsonObject timesJson(const QHash<QString, QDateTime>& times) {
    QJsonObject object;
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        object.insert(it.key(), Json::fromDate(it.value()));
    return object;
}

QHash<QString, QDateTime> timesFromJson(const QJsonObject& object, const QString& key) {
    QHash<QString, QDateTime> times;
    const QJsonObject entries = Json::requireObject(object, key);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.value().isDouble())
            Json::throwWrongType(key);
        const QDateTime when = Json::toDate(it.value().toDouble());
        if (!when.isValid())
            Json::throwWrongType(key);
        times.insert(it.key(), when);
    }
    return times;
}

} // namespace

CatalogChanges CatalogChanges::after(const std::optional<CatalogChanges>& previous, const ScanResult& scan) {
    const QSet<QString> found = namesWithFiles(scan);
    const bool complete = !CommandScanner::cutShort(scan);
    const QDateTime when = scan.scannedAt.toUTC();

    if (!previous) // the first scan on this machine
        return CatalogChanges{found, {}, {}, complete};

    CatalogChanges next = *previous;
    // No name is marked while the starting point is unfinished. A short scan widens the known set
    // and leaves the record incomplete; a complete one replaces the set.
    if (!previous->complete) {
        // The names known so far may be missing some that were always there.
        if (complete)
            next.known = found;
        else
            next.known.unite(found);
        next.complete = complete;
    } else {
        // With a, b known, a complete scan finding b, c marks c as appeared and a as disappeared.
        // A short scan finding only c marks c too, but keeps a and b known.
        for (const QString& name : found) {
            if (!previous->known.contains(name)) {
                next.appeared.insert(name, when);
                // A name that returns leaves the other map, so it is not listed as both new and
                // gone.
                next.disappeared.remove(name);
            }
        }
        if (complete) {
            for (const QString& name : previous->known) {
                if (!found.contains(name)) {
                    next.disappeared.insert(name, when);
                    next.appeared.remove(name);
                }
            }
            next.known = found;
        } else {
            next.known.unite(found);
        }
    }
    // Age is measured from the scan's own time, not from the clock.
    const QDateTime limit = when.addDays(-keptDays);
    dropOlderThan(next.appeared, limit);
    dropOlderThan(next.disappeared, limit);
    return next;
}

QStringList CatalogChanges::recentlyAppeared(const QDateTime& now) const {
    // The maps are read from JSON without being checked against the known names, so the filter
    // keeps out a name that is listed as appeared but not known.
    return recentNames(appeared, now, [this](const QString& name) { return known.contains(name); });
}

QStringList CatalogChanges::recentlyDisappeared(const QDateTime& now) const {
    return recentNames(disappeared, now, [this](const QString& name) { return !known.contains(name); });
}

std::optional<QDateTime> CatalogChanges::lastChange() const {
    std::optional<QDateTime> latest;
    // Both maps count here without the filter on known names that the two lists apply.
    for (const auto* times : {&appeared, &disappeared}) {
        for (const QDateTime& when : *times) {
            if (!latest || when > *latest)
                latest = when;
        }
    }
    return latest;
}

bool CatalogChanges::hasRecentChange(const QDateTime& now) const {
    const std::optional<QDateTime> latest = lastChange();
    return latest && isRecent(*latest, now);
}

QJsonObject toJson(const CatalogChanges& changes) {
    return QJsonObject{
        {u"known"_s, Json::toArray(changes.known)},
        {u"appeared"_s, timesJson(changes.appeared)},
        {u"disappeared"_s, timesJson(changes.disappeared)},
        {u"complete"_s, changes.complete},
    };
}

template <> CatalogChanges fromJson<CatalogChanges>(const QJsonObject& object) {
    CatalogChanges changes;
    const QStringList known = Json::requireStringList(object, u"known"_s);
    changes.known = QSet<QString>(known.cbegin(), known.cend());
    changes.appeared = timesFromJson(object, u"appeared"_s);
    changes.disappeared = timesFromJson(object, u"disappeared"_s);
    changes.complete = Json::requireBool(object, u"complete"_s);
    return changes;
}
