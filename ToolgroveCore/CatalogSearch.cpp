#include "CatalogSearch.h"

#include "LibraryState.h"

#include <QByteArrayMatcher>

using namespace Qt::Literals::StringLiterals;

CatalogSearch::CatalogSearch(const QList<CommandRecord>& commands, const LibraryState& library) {
    m_entries.reserve(commands.size());
    for (const CommandRecord& record : commands) {
        const CommandCategory category = record.categoryIn(library);
        const QString source = record.source();
        QString text = record.name + u' ' + record.purposeIn(library) + u' ' + title(category) + u' ' + source;
        for (const QString& path : record.paths)
            text += u' ' + path;
        m_entries.append(Entry{record, text.toLower().toUtf8(), category, source});
    }
}

namespace {

// Splits at every Unicode white-space character (U+3000 and no-break spaces included).
QList<QByteArray> tokens(const QString& query) {
    QList<QByteArray> result;
    const QString lowered = query.toLower();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= lowered.size(); ++i) {
        const bool boundary = i == lowered.size() || lowered.at(i).isSpace();
        if (boundary && start >= 0) {
            result.append(QStringView(lowered).sliced(start, i - start).toUtf8());
            start = -1;
        } else if (!boundary && start < 0) {
            start = i;
        }
    }
    return result;
}

} // namespace

QList<CommandRecord> CatalogSearch::filter(const QString& query, std::optional<CommandCategory> category,
                                           const std::optional<QString>& source,
                                           const std::optional<QSet<QString>>& members) const {
    const QList<QByteArray> needles = tokens(query);
    // Matchers precompute their skip tables once per query, not once per entry.
    std::vector<QByteArrayMatcher> matchers(needles.begin(), needles.end());
    QList<CommandRecord> result;
    for (const Entry& entry : m_entries) {
        if (category && entry.category != *category)
            continue;
        if (source && !entry.source.contains(*source))
            continue;
        if (members && !members->contains(entry.record.name))
            continue;
        const bool matches = std::all_of(matchers.begin(), matchers.end(), [&](const QByteArrayMatcher& matcher) {
            return matcher.indexIn(entry.haystack) >= 0;
        });
        if (matches)
            result.append(entry.record);
    }
    return result;
}
