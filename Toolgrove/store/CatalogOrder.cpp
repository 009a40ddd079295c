#include "store/CatalogOrder.h"

#include "Text.h"

#include <QHash>

#include <algorithm>
#include <bitset>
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

// What places a record in an order: its rank on the priority list and its name.
class Ordering {
public:
    struct Key {
        int rank;
        // UTF-16's order is the code points' order unless both names hold units from U+D800 on.
        bool high;
        QStringView name;
        qsizetype position;
    };

    Ordering(CatalogOrder order, const QStringList& priorities) : m_order(order) {
        if (order != CatalogOrder::recommended)
            return;
        for (qsizetype i = priorities.size() - 1; i >= 0; --i) { // the first occurrence of a name wins
            m_ranks.insert(priorities.at(i), static_cast<int>(i));
            m_rankedShapes.set(shape(priorities.at(i)));
        }
    }

    // The key of the record at `position`; it looks at the record's name, which must outlive it.
    Key keyOf(const CommandRecord& record, qsizetype position) {
        // A composed name (nearly all of them) is its own key, and holds no units from U+D800 on: a
        // name that needs composing has units from U+0300 on.
        QStringView name = record.name;
        bool high = false;
        if (Text::needsComposing(name)) {
            m_composedNames.push_back(Text::composedName(record.name)); // moving keeps the text in place
            name = m_composedNames.back();
            high = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0xD800; });
        }
        const bool mayRank = m_rankedShapes.test(shape(record.name));
        return {mayRank ? m_ranks.value(record.name, unranked) : unranked, high, name, position};
    }

    bool before(const Key& left, const Key& right) const {
        switch (m_order) {
        case CatalogOrder::recommended:
            return left.rank != right.rank ? left.rank < right.rank : nameLess(left, right);
        case CatalogOrder::name:
            return nameLess(left, right);
        case CatalogOrder::reverse:
            return nameLess(right, left);
        }
        return false;
    }

private:
    static bool nameLess(const Key& left, const Key& right) {
        if (left.high && right.high)
            return Text::codePointLess(left.name, right.name);
        // The units' order, as QStringView compares them, but inline: a large catalog compares tens of
        // thousands of names that differ in their first units.
        return std::lexicographical_compare(left.name.utf16(), left.name.utf16() + left.name.size(),
                                            right.name.utf16(), right.name.utf16() + right.name.size());
    }

    // A name's length and first letter, folded into a few bits: nearly every name of a large catalog
    // has a shape that no ranked name has, and is then known to be unranked without a lookup.
    static size_t shape(QStringView name) {
        return (static_cast<size_t>(name.size()) % 64) * 32 + (name.isEmpty() ? 0 : name.front().unicode() % 32);
    }

    CatalogOrder m_order;
    QHash<QString, int> m_ranks;
    std::bitset<64 * 32> m_rankedShapes;
    std::vector<QString> m_composedNames;
};

// The positions of `records` in the order asked for.
std::vector<qsizetype> orderedPositions(const QList<CommandRecord>& records, CatalogOrder order,
                                        const QStringList& priorities) {
    Ordering ordering(order, priorities);
    std::vector<Ordering::Key> keys;
    keys.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        keys.push_back(ordering.keyOf(records[i], i));
    const auto positionBefore = [&](qsizetype a, qsizetype b) { return ordering.before(keys[a], keys[b]); };

    std::vector<qsizetype> positions(keys.size());
    std::iota(positions.begin(), positions.end(), 0);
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
    // The best `count` keys so far in a heap whose top is the last of them; a stable sort's order, so
    // equal keys keep their places.
    Ordering ordering(order, priorities);
    const auto before = [&](const Ordering::Key& left, const Ordering::Key& right) {
        return ordering.before(left, right) || (!ordering.before(right, left) && left.position < right.position);
    };
    std::vector<Ordering::Key> best;
    best.reserve(static_cast<size_t>(count));
    for (qsizetype i = 0; i < records.size() && count > 0; ++i) {
        const Ordering::Key key = ordering.keyOf(records[i], i);
        if (qsizetype(best.size()) < count) {
            best.push_back(key);
            std::push_heap(best.begin(), best.end(), before);
        } else if (before(key, best.front())) {
            std::pop_heap(best.begin(), best.end(), before);
            best.back() = key;
            std::push_heap(best.begin(), best.end(), before);
        }
    }
    std::sort_heap(best.begin(), best.end(), before);
    QList<CommandRecord> picked;
    picked.reserve(static_cast<qsizetype>(best.size()));
    for (const Ordering::Key& key : best)
        picked.append(records[key.position]);
    return picked;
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
