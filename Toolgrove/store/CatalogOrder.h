#pragma once

#include "CommandRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// The sort order of the visible list. The raw value is also the title the order picker shows.
enum class CatalogOrder { recommended, name, reverse };

namespace CatalogOrders {

inline constexpr std::array<CatalogOrder, 3> allCases{CatalogOrder::recommended, CatalogOrder::name,
                                                      CatalogOrder::reverse};

// Exact match of one of the three raw values.
std::optional<CatalogOrder> fromRawValue(QStringView raw);

// The catalog's name comparison: by Unicode scalar values, canonically equivalent texts equal,
// case-sensitive and not localised (for ASCII names plain byte order: digits, upper, lower case).
bool nameLess(const QString& left, const QString& right);

// Sorts `records` stably. `recommended` puts the names of `priorities` first, in that list's order,
// then every other name ascending.
void sort(QList<CommandRecord>& records, CatalogOrder order, const QStringList& priorities);
// The first `count` records of that order, without sorting the rest.
QList<CommandRecord> first(const QList<CommandRecord>& records, CatalogOrder order, const QStringList& priorities,
                           qsizetype count);

} // namespace CatalogOrders

QString rawValue(CatalogOrder order);
QString title(CatalogOrder order);
