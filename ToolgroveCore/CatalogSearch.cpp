#include "CatalogSearch.h"

#include "LibraryState.h"

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

CatalogSearch::CatalogSearch(const QList<CommandRecord>& commands, const LibraryState& library) : m_records(commands) {
    m_categories.reserve(commands.size());
    m_sourceIndexes.reserve(commands.size());
    m_starts.reserve(commands.size() + 1);
    for (const CommandRecord& record : commands) {
        const CommandCategory category = record.categoryIn(library);
        const QString source = record.source();
        qsizetype sourceIndex = m_sourceLabels.indexOf(source);
        if (sourceIndex < 0) {
            sourceIndex = m_sourceLabels.size();
            m_sourceLabels.append(source);
        }
        QString text = record.name + u' ' + record.purposeIn(library) + u' ' + title(category) + u' ' + source;
        for (const QString& path : record.paths)
            text += u' ' + path;
        m_categories.append(category);
        m_sourceIndexes.append(static_cast<quint8>(sourceIndex));
        m_starts.append(m_text.size());
        m_text += text.toLower().toUtf8();
        m_text += '\0';
    }
    m_starts.append(m_text.size());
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

// The first occurrence of `needle` that lies wholly inside [from, end), or nullptr.
const char* find(const char* from, const char* end, const QByteArray& needle) {
    return static_cast<const char*>(
        ::memmem(from, static_cast<size_t>(end - from), needle.constData(), static_cast<size_t>(needle.size())));
}

} // namespace

QList<CommandRecord> CatalogSearch::filter(const QString& query, std::optional<CommandCategory> category,
                                           const std::optional<QString>& source,
                                           const std::optional<QSet<QString>>& members) const {
    const QList<QByteArray> needles = tokens(query);
    // Which of the few source labels pass the source filter, decided once per query.
    std::vector<bool> sourcePasses(static_cast<size_t>(m_sourceLabels.size()), true);
    if (source) {
        for (qsizetype i = 0; i < m_sourceLabels.size(); ++i)
            sourcePasses[static_cast<size_t>(i)] = m_sourceLabels[i].contains(*source);
    }
    const char* const text = m_text.constData();
    const auto accepts = [&](qsizetype entry, qsizetype firstToken) {
        if (category && m_categories[entry] != *category)
            return false;
        if (!sourcePasses[m_sourceIndexes[entry]])
            return false;
        if (members && !members->contains(m_records[entry].name))
            return false;
        const char* begin = text + m_starts[entry];
        const char* end = text + m_starts[entry + 1] - 1; // without the separator
        for (qsizetype t = firstToken; t < needles.size(); ++t) {
            if (!find(begin, end, needles[t]))
                return false;
        }
        return true;
    };

    QList<CommandRecord> result;
    if (needles.isEmpty()) {
        for (qsizetype entry = 0; entry < m_records.size(); ++entry) {
            if (accepts(entry, 0))
                result.append(m_records[entry]);
        }
        return result;
    }

    // Sweep the whole text for the first token; each hit names its entry, which is then tested
    // against everything else, and the sweep goes on from the next entry.
    const QByteArray& first = needles.first();
    const char* const textEnd = text + m_text.size();
    const char* from = text;
    qsizetype entry = 0;
    while (from < textEnd) {
        const char* hit = find(from, textEnd, first);
        if (!hit)
            break;
        const qsizetype offset = hit - text;
        // The entry whose text holds the hit: the last start at or before it.
        entry = std::upper_bound(m_starts.cbegin() + entry, m_starts.cend() - 1, offset) - m_starts.cbegin() - 1;
        const qsizetype entryEnd = m_starts[entry + 1] - 1;
        if (offset + first.size() > entryEnd) {
            from = hit + 1; // the hit runs across a separator: not a match of this entry
            continue;
        }
        if (accepts(entry, 1))
            result.append(m_records[entry]);
        from = text + m_starts[entry + 1];
        ++entry;
    }
    return result;
}
