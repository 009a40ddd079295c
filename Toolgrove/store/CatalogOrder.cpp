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

void CatalogOrders::sort(QList<CommandRecord>& records, CatalogOrder order, const QStringList& priorities) {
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
    for (const CommandRecord& record : std::as_const(records)) {
        QString name = Text::composedName(record.name);
        const bool high = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0xD800; });
        keys.push_back(Key{ranks.value(record.name, unranked), high, std::move(name)});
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
    // A scan lists its commands in name order: such a list is left as it is.
    if (std::is_sorted(keys.cbegin(), keys.cend(), before))
        return;
    std::vector<qsizetype> positions(keys.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(),
                     [&](qsizetype a, qsizetype b) { return before(keys[a], keys[b]); });

    QList<CommandRecord> sorted;
    sorted.reserve(records.size());
    // Records of a list shared with others (the catalog itself) are copied, not detached first.
    const bool own = records.isDetached();
    for (qsizetype position : positions)
        sorted.append(own ? std::move(records[position]) : std::as_const(records)[position]);
    records = std::move(sorted);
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
