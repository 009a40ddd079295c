#pragma once

#include "CommandCategory.h"
#include "CommandRecord.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct LibraryState;

// An immutable search index over the catalog. Building prepares one lower-cased UTF-8 text per
// command; a query is then a byte-substring test per token and command.
class CatalogSearch {
public:
    CatalogSearch() = default;
    CatalogSearch(const QList<CommandRecord>& commands, const LibraryState& library);

    // Records in index order that pass every given filter and contain every token of `query`.
    QList<CommandRecord> filter(const QString& query, std::optional<CommandCategory> category = std::nullopt,
                                const std::optional<QString>& source = std::nullopt,
                                const std::optional<QSet<QString>>& members = std::nullopt) const;

    qsizetype size() const { return m_records.size(); }

private:
    // Entry i is m_records[i]; its lower-cased UTF-8 search text is m_text[m_starts[i], m_starts[i + 1] - 1),
    // each text followed by one NUL byte. One contiguous text lets a query sweep all entries at once.
    QList<CommandRecord> m_records;
    QList<CommandCategory> m_categories; // effective categories
    QList<quint8> m_sourceIndexes;       // into m_sourceLabels
    QStringList m_sourceLabels;
    QByteArray m_text;
    QList<qsizetype> m_starts;
};
