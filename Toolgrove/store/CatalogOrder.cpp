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
    struct Key {
        int rank;
        QByteArray name;
    };
    std::vector<Key> keys;
    keys.reserve(records.size());
    for (const CommandRecord& record : std::as_const(records))
        keys.push_back(Key{ranks.value(record.name, unranked), Text::nameSortKey(record.name)});

    std::vector<qsizetype> positions(keys.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        const Key& left = keys[a];
        const Key& right = keys[b];
        switch (order) {
        case CatalogOrder::recommended:
            return left.rank != right.rank ? left.rank < right.rank : left.name < right.name;
        case CatalogOrder::name:
            return left.name < right.name;
        case CatalogOrder::reverse:
            return right.name < left.name;
        }
        return false;
    });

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
