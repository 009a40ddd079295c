#pragma once

#include "CommandCategory.h"
#include "CommandRecord.h"
#include "Reference.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct LibraryState;

// An immutable search index over the catalog. Building prepares one lower-cased UTF-8 text per
// command in two parts: the words matched anywhere (name, purpose, category title, source, paths and
// the library's Chinese keywords) and the words matched from their start (the manual page's summary
// and the library's English keywords), so that "ls" finds ls but not every page that says "tools".
//
// A query token matches when it occurs in the first part or begins a word of the second. A Chinese
// token that does not occur as a whole also matches when each known word in it does, in any order:
// the known words are the library's keywords and a small table of everyday synonyms ("图片" finds
// what the catalog calls "图像").
class CatalogSearch {
public:
    CatalogSearch() = default;
    // Keywords come from `descriptions` by command name: the bundled library unless a test gives one.
    CatalogSearch(const QList<CommandRecord>& commands, const LibraryState& library,
                  const Reference::Table& descriptions = Reference::bundled());

    // Records in index order that pass every given filter and match every token of `query`.
    QList<CommandRecord> filter(const QString& query, std::optional<CommandCategory> category = std::nullopt,
                                const std::optional<QString>& source = std::nullopt,
                                const std::optional<QSet<QString>>& members = std::nullopt) const;

    qsizetype size() const { return m_records.size(); }

private:
    struct Token;
    QList<Token> tokens(const QString& query) const;
    bool matches(qsizetype entry, const Token& token) const;
    bool matches(qsizetype entry, const QByteArray& needle, bool wordStartsOnly) const;

    // Entry i is m_records[i]. Its text is m_text[m_starts[i], m_starts[i + 1] - 1): the part matched
    // anywhere, a 0x01 byte at m_wordParts[i] - 1, the part matched at word starts, then one NUL byte.
    // One contiguous text lets a query sweep all entries at once.
    QList<CommandRecord> m_records;
    QList<CommandCategory> m_categories; // effective categories
    QList<quint8> m_sourceIndexes;       // into m_sourceLabels
    QStringList m_sourceLabels;
    QByteArray m_text;
    QList<qsizetype> m_starts;
    QList<qsizetype> m_wordParts;
    QSet<QString> m_vocabulary; // lower-cased Chinese words a token may be split into
    qsizetype m_longestWord = 0;
};
