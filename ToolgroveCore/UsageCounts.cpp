/*
 * Ranks the counted names and carries the counts to and from JSON. toJson leaves out readAt while
 * it is invalid and fromJson accepts its absence, so a history that was never read survives the
 * round trip.
 */
#include "UsageCounts.h"

#include "Text.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

QStringList UsageCounts::mostUsed() const {
    QStringList names;
    names.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > 0)
            names.append(it.key());
    }
    std::sort(names.begin(), names.end(), [this](const QString& left, const QString& right) {
        const qint64 a = counts.value(left);
        const qint64 b = counts.value(right);
        // QHash iterates in no dependable order, so ties need the name to give a stable list:
        // counts of 5, 9 and 5 put the 9 first, then the two fives by sort key.
        return a != b ? a > b : Text::nameSortKey(left) < Text::nameSortKey(right);
    });
    return names;
}

QJsonObject toJson(const UsageCounts& usage) {
    QJsonObject counts;
    for (auto it = usage.counts.cbegin(); it != usage.counts.cend(); ++it)
        counts.insert(it.key(), it.value());
    QJsonObject object{{u"counts"_s, counts}, {u"readFiles"_s, Json::toArray(usage.readFiles)}};
    if (usage.readAt.isValid())
        object.insert(u"readAt"_s, Json::fromDate(usage.readAt));
    return object;
}

template <> UsageCounts fromJson<UsageCounts>(const QJsonObject& object) {
    UsageCounts usage;
    const QJsonObject counts = Json::requireObject(object, u"counts"_s);
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // A value that is no number becomes -1. Numbers pass through a double, exact for whole
        // numbers up to 2^53; 2.5 differs from its floor of 2 and is refused.
        const double value = it.value().toDouble(-1);
        if (!it.value().isDouble() || value < 0 || value != std::floor(value))
            Json::throwWrongType(u"counts"_s);
        usage.counts.insert(it.key(), qint64(value));
    }
    usage.readFiles = Json::requireStringList(object, u"readFiles"_s);
    if (!Json::isAbsent(object, u"readAt"_s))
        usage.readAt = Json::requireDate(object, u"readAt"_s);
    return usage;
}
