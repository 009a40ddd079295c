#include "CatalogSearch.h"

#include "LibraryState.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char wordPartMark = '\x01';

// Words people type for what the catalog says in one way. A query word of a row also finds the other
// words of its row. The first rows are the catalog's own glossary (its preferred term first).
const QList<QStringList>& synonymRows() {
    static const QList<QStringList> rows{
        {u"图像"_s, u"图片"_s, u"照片"_s},
        {u"目录"_s, u"文件夹"_s},
        {u"账户"_s, u"帐户"_s, u"帐号"_s, u"账号"_s},
        {u"镜像"_s, u"映像"_s},
        {u"源代码"_s, u"源码"_s},
        {u"密码"_s, u"口令"_s},
        {u"登录"_s, u"登陆"_s},
        {u"默认"_s, u"缺省"_s},
        {u"设置"_s, u"设定"_s},
        {u"仓库"_s, u"版本库"_s},
        {u"磁盘"_s, u"硬盘"_s},
        {u"文本"_s, u"文字"_s},
        {u"查看"_s, u"显示"_s, u"列出"_s},
        {u"查找"_s, u"搜索"_s, u"寻找"_s},
        {u"删除"_s, u"移除"_s},
        {u"复制"_s, u"拷贝"_s},
        {u"解压"_s, u"解压缩"_s, u"解开"_s},
        {u"比较"_s, u"对比"_s},
        {u"修改"_s, u"更改"_s},
        {u"统计"_s, u"计数"_s},
        {u"重命名"_s, u"改名"_s},
        {u"截图"_s, u"截屏"_s},
        {u"录屏"_s, u"屏幕录制"_s},
        {u"音频"_s, u"声音"_s},
    };
    return rows;
}

// Filler words of a typed phrase ("怎么压缩文件", "下载工具", "查看端口"): dropped when a token is
// split, since the rest of the phrase says what the user looks for.
const QSet<QString>& fillerWords() {
    static const QSet<QString> words{u"怎么"_s, u"如何"_s, u"怎样"_s, u"一下"_s, u"工具"_s, u"命令"_s,
                                     u"程序"_s, u"软件"_s, u"使用"_s, u"进行"_s, u"一个"_s, u"的"_s,
                                     u"查看"_s, u"显示"_s, u"列出"_s, u"信息"_s, u"状态"_s, u"情况"_s,
                                     u"使用情况"_s, u"使用率"_s};
    return words;
}

bool isHan(QChar c) {
    return c.script() == QChar::Script_Han;
}

bool hasHan(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), isHan);
}

// Words of a typed query that may stand on their own inside a longer token: the Chinese keywords of
// the library, the synonyms, the filler words and the parts of the category titles ("文件与目录").
QSet<QString> vocabularyOf(const Reference::Table& descriptions) {
    QSet<QString> words;
    for (const Reference::Description& description : descriptions) {
        for (const QString& keyword : description.keywords) {
            if (hasHan(keyword))
                words.insert(keyword.toLower());
        }
    }
    for (const QStringList& row : synonymRows()) {
        for (const QString& word : row)
            words.insert(word);
    }
    words.unite(fillerWords());
    for (const CommandCategory category : CommandCategories::allCases) {
        for (const QString& part : title(category).split(u'与')) {
            if (hasHan(part))
                words.insert(part.toLower());
        }
    }
    return words;
}

const QSet<QString>& bundledVocabulary() {
    static const QSet<QString> words = vocabularyOf(Reference::bundled());
    return words;
}

// A byte that continues a word: ASCII letters and digits, and every byte of a non-ASCII character.
bool isWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u >= 0x80;
}

// The first occurrence of `needle` that lies wholly inside [from, end), or nullptr.
const char* find(const char* from, const char* end, const QByteArray& needle) {
    if (end - from < needle.size())
        return nullptr;
    return static_cast<const char*>(
        ::memmem(from, static_cast<size_t>(end - from), needle.constData(), static_cast<size_t>(needle.size())));
}

} // namespace

// One word of a query: any of `needles` stands for it (the word and its synonyms), and so does any of
// `stems` where it begins a word of the part matched at word starts ("archives" finds "archiving").
struct Alternatives {
    QList<QByteArray> needles;
    QList<QByteArray> stems;
};

namespace {

// The stem of an English word for matching word starts: a plural, "-ing", "-ion", "-ed", "-er" or a
// final "y", then a final "e" removed, so that the stem begins the other forms of the word ("archives"
// and "archiving" share "archiv", "directory" and "directories" share "director"). Nothing for short
// words, other scripts or a word without such an ending.
QByteArray stemOf(const QString& word) {
    if (word.size() < 5 || !std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
        return {};
    static const std::initializer_list<std::pair<QStringView, qsizetype>> endings{
        {u"ies", 3}, {u"sses", 2}, {u"ches", 2}, {u"shes", 2}, {u"xes", 2}, {u"ing", 3}, {u"ion", 3},
        {u"ed", 2},  {u"er", 2},   {u"ss", 0},   {u"s", 1},    {u"e", 1},    {u"y", 1},
    };
    for (const auto& [ending, cut] : endings) {
        if (!word.endsWith(ending))
            continue;
        if (cut == 0 || word.size() - cut < 4)
            return {};
        QString stem = word.chopped(cut);
        if (stem.endsWith(u'e') && stem.size() > 4)
            stem.chop(1);
        return stem.toUtf8();
    }
    return {};
}

} // namespace

// One blank-separated token of the query. It matches when its whole text does, or when every one of
// `parts` does (the known words of a Chinese token, the Latin and Chinese runs of a mixed one).
struct CatalogSearch::Token {
    Alternatives whole;
    QList<Alternatives> parts;
};

CatalogSearch::CatalogSearch(const QList<CommandRecord>& commands, const LibraryState& library,
                             const Reference::Table& descriptions)
    : m_records(commands),
      m_vocabulary(&descriptions == &Reference::bundled() ? bundledVocabulary() : vocabularyOf(descriptions)) {
    for (const QString& word : std::as_const(m_vocabulary))
        m_longestWord = std::max(m_longestWord, word.size());
    m_categories.reserve(commands.size());
    m_sourceIndexes.reserve(commands.size());
    m_starts.reserve(commands.size() + 1);
    m_wordParts.reserve(commands.size());
    for (const CommandRecord& record : commands) {
        const CommandCategory category = record.categoryIn(library);
        const QString source = record.source();
        qsizetype sourceIndex = m_sourceLabels.indexOf(source);
        if (sourceIndex < 0) {
            sourceIndex = m_sourceLabels.size();
            m_sourceLabels.append(source);
        }
        const QString purpose = record.purposeIn(library);
        QString text = record.name + u' ' + purpose + u' ' + title(category) + u' ' + source;
        for (const QString& path : record.paths)
            text += u' ' + path;
        QString words;
        // A purpose taken from the page is already matched anywhere; the page's words need no second copy.
        if (record.manualSummary && *record.manualSummary != purpose)
            words = *record.manualSummary;
        if (const auto it = descriptions.constFind(record.name); it != descriptions.constEnd()) {
            for (const QString& keyword : it->keywords)
                (hasHan(keyword) ? text : words) += u' ' + keyword;
        }
        m_categories.append(category);
        m_sourceIndexes.append(static_cast<quint8>(sourceIndex));
        m_starts.append(m_text.size());
        m_text += text.toLower().toUtf8();
        m_text += wordPartMark;
        m_wordParts.append(m_text.size());
        m_text += words.toLower().toUtf8();
        m_text += '\0';
    }
    m_starts.append(m_text.size());
}

QList<CatalogSearch::Token> CatalogSearch::tokens(const QString& query) const {
    const auto alternatives = [](const QString& word) {
        Alternatives result{{word.toUtf8()}, {}};
        if (const QByteArray stem = stemOf(word); !stem.isEmpty())
            result.stems.append(stem);
        for (const QStringList& row : synonymRows()) {
            if (row.contains(word)) {
                for (const QString& other : row) {
                    if (other != word)
                        result.needles.append(other.toUtf8());
                }
            }
        }
        return result;
    };

    // Splits at every Unicode white-space character (U+3000 and no-break spaces included).
    QStringList words;
    const QString lowered = query.toLower();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= lowered.size(); ++i) {
        const bool boundary = i == lowered.size() || lowered.at(i).isSpace();
        if (boundary && start >= 0) {
            words.append(lowered.sliced(start, i - start));
            start = -1;
        } else if (!boundary && start < 0) {
            start = i;
        }
    }

    QList<Token> result;
    for (const QString& word : std::as_const(words)) {
        Token token{alternatives(word), {}};
        if (hasHan(word)) {
            // Runs of Chinese and of other characters; each Chinese run cut into the longest known
            // words, with what lies between known words kept as a part of its own.
            QStringList parts;
            QString unknown;
            const auto flush = [&] {
                if (!unknown.isEmpty())
                    parts.append(std::exchange(unknown, QString()));
            };
            for (qsizetype i = 0; i < word.size();) {
                if (!isHan(word[i])) {
                    flush();
                    qsizetype end = i;
                    while (end < word.size() && !isHan(word[end]))
                        ++end;
                    parts.append(word.sliced(i, end - i));
                    i = end;
                    continue;
                }
                qsizetype length = std::min(m_longestWord, word.size() - i);
                while (length > 0 && !m_vocabulary.contains(word.sliced(i, length)))
                    --length;
                if (length == 0) {
                    unknown += word[i++];
                    continue;
                }
                flush();
                parts.append(word.sliced(i, length));
                i += length;
            }
            flush();
            QStringList kept;
            for (const QString& part : std::as_const(parts)) {
                if (!fillerWords().contains(part))
                    kept.append(part);
            }
            if (!kept.isEmpty() && kept != QStringList{word}) {
                for (const QString& part : std::as_const(kept))
                    token.parts.append(alternatives(part));
            }
        }
        result.append(std::move(token));
    }
    return result;
}

bool CatalogSearch::matches(qsizetype entry, const QByteArray& needle, bool wordStartsOnly) const {
    const char* const text = m_text.constData();
    const char* const anywhereEnd = text + m_wordParts[entry] - 1;
    if (!wordStartsOnly && find(text + m_starts[entry], anywhereEnd, needle))
        return true;
    // In the word part, only an occurrence that begins a word counts.
    const char* const wordsBegin = text + m_wordParts[entry];
    const char* const end = text + m_starts[entry + 1] - 1;
    const bool needsStart = !needle.isEmpty() && isWordByte(needle.front());
    for (const char* from = wordsBegin; const char* hit = find(from, end, needle); from = hit + 1) {
        if (!needsStart || hit == wordsBegin || !isWordByte(hit[-1]))
            return true;
    }
    return false;
}

bool CatalogSearch::matches(qsizetype entry, const Token& token) const {
    const auto any = [&](const Alternatives& alternatives) {
        return std::any_of(alternatives.needles.cbegin(), alternatives.needles.cend(),
                           [&](const QByteArray& needle) { return matches(entry, needle, false); }) ||
               std::any_of(alternatives.stems.cbegin(), alternatives.stems.cend(),
                           [&](const QByteArray& stem) { return matches(entry, stem, true); });
    };
    if (any(token.whole))
        return true;
    return !token.parts.isEmpty() && std::all_of(token.parts.cbegin(), token.parts.cend(), any);
}

QList<CommandRecord> CatalogSearch::filter(const QString& query, std::optional<CommandCategory> category,
                                           const std::optional<QString>& source,
                                           const std::optional<QSet<QString>>& members) const {
    const QList<Token> queryTokens = tokens(query);
    // Which of the few source labels pass the source filter, decided once per query.
    std::vector<bool> sourcePasses(static_cast<size_t>(m_sourceLabels.size()), true);
    if (source) {
        for (qsizetype i = 0; i < m_sourceLabels.size(); ++i)
            sourcePasses[static_cast<size_t>(i)] = m_sourceLabels[i].contains(*source);
    }
    const auto accepts = [&](qsizetype entry) {
        if (category && m_categories[entry] != *category)
            return false;
        if (!sourcePasses[m_sourceIndexes[entry]])
            return false;
        if (members && !members->contains(m_records[entry].name))
            return false;
        return std::all_of(queryTokens.cbegin(), queryTokens.cend(),
                           [&](const Token& token) { return matches(entry, token); });
    };

    QList<CommandRecord> result;
    if (queryTokens.isEmpty()) {
        for (qsizetype entry = 0; entry < m_records.size(); ++entry) {
            if (accepts(entry))
                result.append(m_records[entry]);
        }
        return result;
    }

    // Every entry that matches the first token holds one of these texts somewhere: a text or stem of
    // the whole token, or one of its longest part (which every match of the parts must hold).
    const Token& first = queryTokens.first();
    QList<QByteArray> anchors = first.whole.needles + first.whole.stems;
    if (!first.parts.isEmpty()) {
        const auto shortest = [](const Alternatives& part) {
            qsizetype length = part.needles.first().size();
            for (const QByteArray& needle : part.needles + part.stems)
                length = std::min(length, needle.size());
            return length;
        };
        const Alternatives* best = &first.parts.first();
        for (const Alternatives& part : first.parts) {
            if (shortest(part) > shortest(*best))
                best = &part;
        }
        anchors += best->needles + best->stems;
    }

    // Sweep the whole text for each anchor; a hit names its entry, which is then tested in full, and
    // the sweep goes on from the next entry.
    std::vector<qsizetype> candidates;
    const char* const text = m_text.constData();
    const char* const textEnd = text + m_text.size();
    for (const QByteArray& anchor : std::as_const(anchors)) {
        const char* from = text;
        qsizetype entry = 0;
        while (const char* hit = find(from, textEnd, anchor)) {
            const qsizetype offset = hit - text;
            // The entry whose text holds the hit: the last start at or before it.
            entry = std::upper_bound(m_starts.cbegin() + entry, m_starts.cend() - 1, offset) - m_starts.cbegin() - 1;
            candidates.push_back(entry);
            from = text + m_starts[entry + 1];
            ++entry;
        }
    }
    if (anchors.size() > 1) {
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
    for (const qsizetype entry : candidates) {
        if (accepts(entry))
            result.append(m_records[entry]);
    }
    return result;
}
