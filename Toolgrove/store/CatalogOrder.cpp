#include "store/CatalogOrder.h"

#include "Text.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int unranked = 999;

} // namespace

std::optional<CatalogOrder> CatalogOrders::fromRawValue(QStringView raw) {
    for (CatalogOrder order : allCases) {
        if (rawValue(order) == raw)
            return order;
    }
    return std::nullopt;
}

bool CatalogOrders::nameLess(const QString& left, const QString& right) {
    return Text::nameSortKey(left) < Text::nameSortKey(right);
}

namespace {

// The positions of `records` in the order asked for; with `limit`, only that many first ones.
std::vector<qsizetype> orderedPositions(const QList<CommandRecord>& records, CatalogOrder order,
                                        const QStringList& priorities, std::optional<qsizetype> limit = {}) {
    QHash<QString, int> ranks;
    if (order == CatalogOrder::recommended) {
        for (qsizetype i = priorities.size() - 1; i >= 0; --i) // the first occurrence of a name wins
            ranks.insert(priorities.at(i), static_cast<int>(i));
    }
    // The name itself is the key of a composed name (nearly all of them), so no key is made for it.
    struct Key {
        int rank;
        // UTF-16's order is the code points' order unless both names hold units from U+D800 on.
        bool high;
        QString name;
    };
    std::vector<Key> keys;
    keys.reserve(records.size());
    for (const CommandRecord& record : records) {
        QString name = Text::composedName(record.name);
        const bool high = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0xD800; });
        keys.push_back(Key{ranks.isEmpty() ? unranked : ranks.value(record.name, unranked), high, std::move(name)});
    }

    const auto nameLess = [](const Key& left, const Key& right) {
        return left.high && right.high ? Text::codePointLess(left.name, right.name) : left.name < right.name;
    };
    const auto before = [order, nameLess](const Key& left, const Key& right) {
        switch (order) {
        case CatalogOrder::recommended:
            return left.rank != right.rank ? left.rank < right.rank : nameLess(left, right);
        case CatalogOrder::name:
            return nameLess(left, right);
        case CatalogOrder::reverse:
            return nameLess(right, left);
        }
        return false;
    };
    const auto positionBefore = [&](qsizetype a, qsizetype b) { return before(keys[a], keys[b]); };

    std::vector<qsizetype> positions(keys.size());
    std::iota(positions.begin(), positions.end(), 0);
    if (limit && *limit < qsizetype(positions.size())) {
        // Names are unique in a list, so the first ones are the same as a stable sort's.
        std::partial_sort(positions.begin(), positions.begin() + *limit, positions.end(), positionBefore);
        positions.resize(static_cast<size_t>(*limit));
        return positions;
    }
    // The few ranked names go first; the rest keep their order when it already is the one asked for,
    // as with a scan's list, which comes in name order.
    const auto rest = std::stable_partition(positions.begin(), positions.end(),
                                            [&](qsizetype position) { return keys[position].rank != unranked; });
    std::stable_sort(positions.begin(), rest, positionBefore);
    if (!std::is_sorted(rest, positions.end(), positionBefore)) {
        // Each one strictly before the one ahead of it (a name order asked for reversed): turned round,
        // with no equal neighbours whose order would change.
        const bool reversed = std::adjacent_find(rest, positions.end(), [&](qsizetype a, qsizetype b) {
                                  return !positionBefore(b, a);
                              }) == positions.end();
        if (reversed)
            std::reverse(rest, positions.end());
        else
            std::stable_sort(rest, positions.end(), positionBefore);
    }
    return positions;
}

QList<CommandRecord> recordsAt(const QList<CommandRecord>& records, const std::vector<qsizetype>& positions) {
    QList<CommandRecord> picked;
    picked.reserve(static_cast<qsizetype>(positions.size()));
    for (qsizetype position : positions)
        picked.append(records[position]);
    return picked;
}

} // namespace

void CatalogOrders::sort(QList<CommandRecord>& records, CatalogOrder order, const QStringList& priorities) {
    const std::vector<qsizetype> positions = orderedPositions(records, order, priorities);
    bool inOrder = true;
    for (size_t i = 0; i < positions.size() && inOrder; ++i)
        inOrder = positions[i] == qsizetype(i);
    if (inOrder)
        return;
    // Records of a list shared with others (the catalog itself) are copied, not detached first.
    if (!records.isDetached()) {
        records = recordsAt(records, positions);
        return;
    }
    QList<CommandRecord> sorted;
    sorted.reserve(records.size());
    for (qsizetype position : positions)
        sorted.append(std::move(records[position]));
    records = std::move(sorted);
}

QList<CommandRecord> CatalogOrders::first(const QList<CommandRecord>& records, CatalogOrder order,
                                          const QStringList& priorities, qsizetype count) {
    return recordsAt(records, orderedPositions(records, order, priorities, count));
}

QString rawValue(CatalogOrder order) {
    switch (order) {
    case CatalogOrder::recommended:
        return u"常用优先"_s;
    case CatalogOrder::name:
        return u"名称 A → Z"_s;
    case CatalogOrder::reverse:
        return u"名称 Z → A"_s;
    }
    return {};
}

QString title(CatalogOrder order) {
    return rawValue(order);
}
