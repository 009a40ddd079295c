#pragma once

#include "Json.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

// How often the user ran each installed command, as counted from the shell history files. Only
// counts per command name are kept, never the lines. The file exists only while the user has asked
// for the counting: turning it off deletes it.
struct UsageCounts {
    QHash<QString, qint64> counts;
    QStringList readFiles; // the history files the counts come from
    QDateTime readAt;      // invalid until the history was first read

    bool operator==(const UsageCounts&) const = default;

    static inline const QString fileName = QStringLiteral("usage.json");

    // The counted names, most used first; equal counts by name.
    QStringList mostUsed() const;
    qint64 countOf(const QString& name) const { return counts.value(name, 0); }
};

QJsonObject toJson(const UsageCounts& usage);
template <> UsageCounts fromJson<UsageCounts>(const QJsonObject& object);
