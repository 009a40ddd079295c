#pragma once

#include "CatalogSearch.h"
#include "CommandCategory.h"
#include "CommandRecord.h"
#include "LibraryState.h"

#include <QList>
#include <QSet>
#include <QString>

#include <mutex>
#include <optional>
#include <stop_token>

// The search index of one version of the catalog and the library. The first refresh that needs
// it builds it on its background thread; refreshes that need it meanwhile wait for that one.
class StoreSearchIndex {
public:
    // Once `closing` is requested, a build in progress stops and leaves an empty index: the store
    // that asked for it is going away and need not wait for it.
    StoreSearchIndex(const QList<CommandRecord>& commands, const LibraryState& library, std::stop_token closing)
        : m_commands(commands), m_library(library), m_closing(std::move(closing)) {}
    const CatalogSearch& search() {
        std::call_once(m_built,
                       [this] { m_search.emplace(m_commands, m_library, Reference::bundled(), m_closing); });
        return *m_search;
    }
    // What the filters pass when nothing is searched for, without building the search text:
    // the first list after start-up appears before the index is ready.
    QList<CommandRecord> unsearched(std::optional<CommandCategory> category, const std::optional<QString>& source,
                                    const std::optional<QSet<QString>>& members) const;

private:
    QList<CommandRecord> m_commands;
    LibraryState m_library;
    std::stop_token m_closing;
    std::once_flag m_built;
    std::optional<CatalogSearch> m_search;
};
