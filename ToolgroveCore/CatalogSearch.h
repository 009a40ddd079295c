#pragma once

#include "CommandCategory.h"
#include "CommandRecord.h"
#include "Reference.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

struct LibraryState;

// An immutable search index over the catalog, with a strict filter and a ranking.
//
// Each command's text is kept in fields: its name, the library's keywords, its purpose, the manual
// page's summary, the task lines of its examples, the pinyin of its Chinese words, and last the
// category title, source and paths. A query is cut at blanks into tokens; a Chinese token that does
// not occur as a whole also matches when each of its words does (filler words such as 查看 or 怎么
// left out), and every word also finds its everyday synonyms. A token matches a command when it
// occurs anywhere in its text; Latin words in the keyword, manual, example and pinyin fields must
// begin a word there ("ls" finds ls, not every page that says "tools"; "ys" finds 压缩 by its
// initials).
//
// The ranking scores each command by where its words match (name before keywords before purpose
// before the page, the examples and pinyin, and the category, source and paths last), weighed so
// that rare words count more than common ones (the inverse document frequency of BM25).
class CatalogSearch {
public:
    // What a ranked search found: first the commands that match every token of the query, best
    // first; then, when those are fewer than `fewMatches`, the best of the commands that match some
    // of its words, those that match more of them first.
    struct Ranking {
        QList<CommandRecord> records;
        qsizetype matched = 0; // records[0, matched) match every token; the rest are related

        bool operator==(const Ranking&) const = default;
    };
    static constexpr qsizetype fewMatches = 5;
    static constexpr qsizetype maxRelated = 20;

    CatalogSearch() = default;
    // Keywords and examples come from `descriptions` by command name: the bundled library unless a
    // test gives one. When `stop` is requested during the build, the index is left empty.
    CatalogSearch(const QList<CommandRecord>& commands, const LibraryState& library,
                  const Reference::Table& descriptions = Reference::bundled(), std::stop_token stop = {});

    // Records in index order that pass every given filter and match every token of `query`.
    QList<CommandRecord> filter(const QString& query, std::optional<CommandCategory> category = std::nullopt,
                                const std::optional<QString>& source = std::nullopt,
                                const std::optional<QSet<QString>>& members = std::nullopt) const;

    // The same matches best first, ties broken by the position of the name in `priorities`, then on
    // the list of everyday commands, then by name; then the related commands when the matches are few.
    Ranking rank(const QString& query, const QStringList& priorities,
                 std::optional<CommandCategory> category = std::nullopt,
                 const std::optional<QString>& source = std::nullopt,
                 const std::optional<QSet<QString>>& members = std::nullopt) const;

    qsizetype size() const { return m_records.size(); }

    // How the query is read: its tokens, the words each is split into and how many commands hold
    // each word. For tuning the search by hand.
    QStringList explain(const QString& query) const;

    struct Query;

private:
    struct Filters;
    Query prepare(const QString& query) const;
    QStringList joinKnownWords(const QStringList& pieces) const;
    // The entries where a needle occurs, in index order, each with the offset of its first occurrence
    // that counts.
    struct Hits {
        std::vector<qint32> entries;
        std::vector<quint32> offsets;
    };
    Hits matchesOf(const QByteArray& needle, bool wordStartsOnly) const;
    Hits matchesIn(const QByteArray& needle, bool wordStartsOnly, qint32 firstEntry, qint32 endEntry) const;
    bool passes(qsizetype entry, const Filters& filters) const;
    // What an occurrence of `needle` in `entry` counts for, its first one that counts being at `firstHit`.
    double weightOf(qsizetype entry, const QByteArray& needle, bool wordStartsOnly, quint32 firstHit) const;

    // Entry i is m_records[i]. Field f of entry i is m_text[m_fields[i * fieldCount + f], the next
    // field's start - 1): every field ends with a 0x01 byte. One contiguous text lets a query sweep
    // all entries at once.
    QList<CommandRecord> m_records;
    QList<CommandCategory> m_categories; // effective categories
    QList<quint8> m_sourceIndexes;       // into m_sourceLabels
    QStringList m_sourceLabels;
    QByteArray m_text;
    std::vector<quint32> m_fields;
    std::vector<quint32> m_entryStarts; // m_fields[i * fieldCount], and the text's end
    std::vector<float> m_prior;         // below 1 for a versioned sibling or a command no one described
    std::vector<bool> m_purposeFromPage; // the purpose is the manual page's line, not a description
    std::vector<int> m_everydayPosition; // position on the list of everyday commands, if it is there
    std::vector<qint32> m_nameOrder;    // position of each entry in the name order
    // Chinese words of the keywords, shared by every index over the bundled library.
    const QSet<QString>* m_vocabulary = nullptr;
    std::shared_ptr<const QSet<QString>> m_ownVocabulary;
};
