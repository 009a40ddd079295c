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

    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        CommandRecord record;
        QByteArray haystack;
        CommandCategory category;
        QString source;
    };
    QList<Entry> m_entries;
};
