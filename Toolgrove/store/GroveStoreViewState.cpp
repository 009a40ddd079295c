#include "store/GroveStore.h"
#include "store/GroveStoreInternal.h"
#include "store/StoreSearchIndex.h"

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

using StoreInternal::firstScreenRows;

// The inputs of the visible list and the list itself, computed in the background.

void GroveStore::setNavigation(const GroveNavigation& navigation) {
    const bool changed = navigation != m_navigation;
    m_navigation = navigation;
    emit navigationChanged();
    if (changed)
        setQuery(QString());
    refresh(false);
}

void GroveStore::setSearchEverywhere(bool searchEverywhere) {
    m_searchEverywhere = searchEverywhere;
    emit searchEverywhereChanged();
    refresh(false);
}

void GroveStore::setQuery(const QString& query) {
    m_query = query;
    emit queryChanged();
    refresh(true);
}

void GroveStore::setSource(const QString& source) {
    m_source = source;
    emit sourceChanged();
    refresh(false);
}

void GroveStore::setOrder(CatalogOrder order) {
    m_order = order;
    emit orderChanged();
    refresh(false);
}

void GroveStore::setSelection(const std::optional<QString>& selection) {
    m_selection = selection;
    emit selectionChanged();
}

void GroveStore::clearError() {
    m_error.reset();
    emit errorChanged();
}

std::optional<CommandRecord> GroveStore::selected() const {
    if (!m_selection)
        return std::nullopt;
    for (const CommandRecord& record : m_commands) {
        if (record.name == *m_selection)
            return record;
    }
    return std::nullopt;
}

QString GroveStore::title() const {
    switch (m_navigation.kind()) {
    case GroveNavigation::Kind::all:
        return u"全部命令"_s;
    case GroveNavigation::Kind::favorites:
        return u"我的收藏"_s;
    case GroveNavigation::Kind::newCommands:
        return u"新增命令"_s;
    case GroveNavigation::Kind::category:
        return ::title(*m_navigation.category());
    case GroveNavigation::Kind::group:
        for (const CommandGroup& group : m_library.groups) {
            if (group.id == *m_navigation.groupId())
                return group.name;
        }
        return u"自定义分组"_s;
    }
    return {};
}

qsizetype GroveStore::favoriteCount() const {
    return std::count_if(m_commands.cbegin(), m_commands.cend(),
                         [&](const CommandRecord& record) { return m_library.favorites.contains(record.name); });
}

qsizetype GroveStore::groupCount(const CommandGroup& group) const {
    return std::count_if(m_commands.cbegin(), m_commands.cend(),
                         [&](const CommandRecord& record) { return group.members.contains(record.name); });
}

void GroveStore::refresh(bool debounce) {
    // A newer refresh supersedes every earlier one, pending or computing.
    const quint64 generation = ++m_refreshGeneration;
    m_searchDelay.stop();
    m_delayedRefresh.reset();
    if (!m_index)
        return;
    setFiltering(true);
    RefreshInputs inputs = captureRefreshInputs();
    if (debounce) {
        m_delayedRefresh = std::move(inputs);
        m_searchDelay.start();
    } else {
        startRefresh(std::move(inputs), generation);
    }
}

GroveStore::RefreshInputs GroveStore::captureRefreshInputs() const {
    RefreshInputs inputs;
    inputs.index = m_index;
    inputs.query = m_query;
    if (m_source != allSources)
        inputs.source = m_source;
    inputs.order = m_order;
    inputs.priorities = orderPriorities();
    inputs.firstScreenFirst = m_results.isEmpty();
    // A query (blanks included) searches the whole catalog when the user asked for that.
    if (!m_query.isEmpty() && m_searchEverywhere)
        return inputs;
    switch (m_navigation.kind()) {
    case GroveNavigation::Kind::all:
        break;
    case GroveNavigation::Kind::favorites:
        inputs.members = m_library.favorites;
        break;
    case GroveNavigation::Kind::newCommands:
        inputs.members = m_newNames;
        break;
    case GroveNavigation::Kind::category:
        inputs.category = m_navigation.category();
        break;
    case GroveNavigation::Kind::group: {
        const auto group =
            std::find_if(m_library.groups.cbegin(), m_library.groups.cend(),
                         [&](const CommandGroup& candidate) { return candidate.id == m_navigation.groupId(); });
        inputs.members = group != m_library.groups.cend() ? group->members : QSet<QString>();
        break;
    }
    }
    return inputs;
}

void GroveStore::startRefresh(RefreshInputs inputs, quint64 generation) {
    runInBackground([this, inputs = std::move(inputs), generation] {
        const bool searching = !inputs.query.trimmed().isEmpty();
        CatalogSearch::Ranking list;
        if (searching) {
            // The best answers first; a name order applies to the matches, the related commands
            // after them stay in the order of how well they relate.
            list = inputs.index->search().rank(inputs.query, inputs.priorities, inputs.category, inputs.source,
                                               inputs.members);
            if (inputs.order != CatalogOrder::recommended) {
                QList<CommandRecord> matched = list.records.first(list.matched);
                CatalogOrders::sort(matched, inputs.order, inputs.priorities);
                list.records = matched + list.records.sliced(list.matched);
            }
        } else {
            list.records = inputs.index->unsearched(inputs.category, inputs.source, inputs.members);
            list.matched = list.records.size();
            if (inputs.firstScreenFirst && list.records.size() > firstScreenRows) {
                const CatalogSearch::Ranking screen{
                    CatalogOrders::first(list.records, inputs.order, inputs.priorities, firstScreenRows),
                    list.matched};
                QMetaObject::invokeMethod(
                    this, [this, generation, screen] { applyRefresh(generation, screen, true); },
                    Qt::QueuedConnection);
            }
            CatalogOrders::sort(list.records, inputs.order, inputs.priorities);
        }
        QMetaObject::invokeMethod(
            this, [this, generation, list] { applyRefresh(generation, list); }, Qt::QueuedConnection);
        // The index is ready before the first keystroke needs it.
        if (!searching)
            inputs.index->search();
    });
}

void GroveStore::applyRefresh(quint64 generation, const CatalogSearch::Ranking& list, bool partial) {
    if (generation != m_refreshGeneration)
        return; // superseded: the refresh that replaced it writes the list
    setResults(list.records, list.matched);
    if (partial) {
        // The inspector follows once this first screen has been painted.
        const auto select = [this, generation] {
            if (generation == m_refreshGeneration && !m_selection && !m_results.isEmpty())
                setSelection(m_results.constFirst().name);
        };
        if (m_holdingWork)
            m_heldWork.append(select);
        else
            QMetaObject::invokeMethod(this, select, Qt::QueuedConnection);
        return;
    }
    setFiltering(false);
    const bool listed = m_selection && std::any_of(m_results.cbegin(), m_results.cend(),
                                                   [&](const CommandRecord& r) { return r.name == *m_selection; });
    if (!listed) {
        setSelection(m_results.isEmpty() ? std::nullopt : std::optional(m_results.constFirst().name));
    }
}

void GroveStore::rebuildIndex() {
    const bool newCatalog = !m_index || m_indexedVersion != m_commandsVersion;
    // The search text depends on the commands, the notes and the category overrides alone, so a
    // change of favorites, groups or directories keeps the index. Unchanged maps share their data,
    // which makes these comparisons cheap. A new index is built by the refresh, in the background.
    if (newCatalog || m_indexedNotes != m_library.notes || m_indexedCategories != m_library.categories) {
        m_index = std::make_shared<StoreSearchIndex>(m_commands, m_library, m_closing.get_token());
        m_indexedVersion = m_commandsVersion;
        m_indexedNotes = m_library.notes;
        m_indexedCategories = m_library.categories;
    }
    // The list first: it is worked out in the background while the counts are made here.
    refresh(false);

    // Counted by position, not in the map: with many commands the map's lookups showed at start-up.
    static_assert(static_cast<size_t>(CommandCategory::other) + 1 == CommandCategories::allCases.size());
    std::array<qsizetype, CommandCategories::allCases.size()> tally{};
    for (const CommandRecord& record : std::as_const(m_commands))
        ++tally[static_cast<size_t>(record.categoryIn(m_library))];
    QMap<CommandCategory, qsizetype> counts;
    for (const CommandCategory category : CommandCategories::allCases) {
        if (tally[static_cast<size_t>(category)] > 0)
            counts.insert(category, tally[static_cast<size_t>(category)]);
    }
    m_categoryCounts = counts;
    emit categoryCountsChanged();

    if (newCatalog) {
        // The sources depend on the commands alone; with many commands, working them out would keep
        // the first list waiting.
        runInBackground([this, commands = m_commands, version = m_commandsVersion] {
            QSet<QString> sources;
            for (const CommandRecord& record : commands)
                sources.insert(record.source());
            QStringList values(sources.cbegin(), sources.cend());
            std::sort(values.begin(), values.end(), CatalogOrders::nameLess);
            QMetaObject::invokeMethod(
                this,
                [this, values, version] {
                    if (version != m_commandsVersion || values == m_sourceValues)
                        return;
                    m_sourceValues = values;
                    emit sourceValuesChanged();
                },
                Qt::QueuedConnection);
        });
    }
}

void GroveStore::showFirstScreen(const FirstScreen& screen) {
    const bool unsearchedAll =
        m_navigation.kind() == GroveNavigation::Kind::all && m_query.isEmpty() && m_source == allSources;
    if (!m_results.isEmpty() || !unsearchedAll || screen.order != m_order || screen.priorities != orderPriorities())
        return;
    applyRefresh(m_refreshGeneration, CatalogSearch::Ranking{screen.records, m_commands.size()}, true);
}
