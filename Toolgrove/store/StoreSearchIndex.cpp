/*
 * Filters the catalog by category, source and membership in one pass that keeps the stored order,
 * so sorting is left to the caller.
 */
#include "store/StoreSearchIndex.h"

QList<CommandRecord> StoreSearchIndex::unsearched(std::optional<CommandCategory> category,
                                                  const std::optional<QString>& source,
                                                  const std::optional<QSet<QString>>& members) const {
    if (!category && !source && !members)
        return m_commands; // shared, not copied
    QList<CommandRecord> result;
    for (const CommandRecord& record : m_commands) {
        if (category && record.categoryIn(m_library) != *category)
            continue;
        // A substring match, so the filter "bin" also passes a source named "sbin".
        if (source && !record.source().contains(*source))
            continue;
        // An empty set lets nothing through; only an absent one means no filter.
        if (members && !members->contains(record.name))
            continue;
        result.append(record);
    }
    return result;
}
