#include "CatalogSearch.h"

#include "ChineseText.h"
#include "LibraryState.h"
#include "Text.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::Literals::StringLiterals;
using ChineseText::hasHan;
using ChineseText::isHan;

namespace {

enum Field : int {
    nameField,
    keywordField,
    keywordPinyinField,
    purposeField,
    manualField,
    exampleField,
    pinyinField,
    metaField,
    fieldCount
};

constexpr char fieldEnd = '\x01';
constexpr char keywordEnd = '\x02';

// How much a word counts where it matches.
constexpr double nameEqualWeight = 12;
constexpr double namePrefixWeight = 8;
constexpr double nameInsideWeight = 3;
constexpr double keywordEqualWeight = 7;
constexpr double keywordInsideWeight = 5;
constexpr double keywordPinyinEqualWeight = 5;
constexpr double keywordPinyinInsideWeight = 3.5;
constexpr std::array<double, fieldCount> fieldWeights{0, 0, 0, 4, 2.5, 2, 2, 0.5};
// A synonym or a stem counts a little less than the word the user typed.
constexpr double variantFactor = 0.9;
// A word that this share of the commands hold is too common to make a command related on its own.
constexpr double commonWordShare = 0.2;
// The everyday position of a command that is not on the list.
constexpr int unlisted = 1'000'000;
constexpr float versionedPrior = 0.8f;
constexpr float undescribedPrior = 0.85f;
// The commands people use most (the first tier of the everyday list, the rest of it, then the
// commands the library gives examples) come a little ahead of those that answer as well.
constexpr float everydayPrior = 1.3f;
constexpr float usualPrior = 1.15f;
constexpr float examplesPrior = 1.1f;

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
        {u"设置"_s, u"设定"_s, u"配置"_s},
        {u"仓库"_s, u"版本库"_s},
        {u"磁盘"_s, u"硬盘"_s},
        {u"文本"_s, u"文字"_s},
        {u"查找"_s, u"搜索"_s, u"寻找"_s},
        {u"删除"_s, u"移除"_s, u"去掉"_s, u"去除"_s, u"删掉"_s},
        {u"复制"_s, u"拷贝"_s},
        {u"解压"_s, u"解压缩"_s, u"解开"_s},
        {u"比较"_s, u"对比"_s},
        {u"修改"_s, u"更改"_s},
        {u"统计"_s, u"计数"_s},
        {u"重命名"_s, u"改名"_s},
        {u"录屏"_s, u"屏幕录制"_s},
        {u"音频"_s, u"声音"_s},
        {u"动态库"_s, u"共享库"_s},
        {u"重启"_s, u"重新启动"_s},
        {u"格式化"_s, u"建立文件系统"_s},
        {u"字段"_s, u"列"_s},
        {u"去重"_s, u"重复行"_s},
        {u"自启动"_s, u"开机启动"_s, u"开机自启"_s},
        {u"坏道"_s, u"坏块"_s},
        {u"网址"_s, u"url"_s},
        {u"下载"_s, u"download"_s},
        {u"终止"_s, u"结束"_s, u"杀死"_s, u"杀掉"_s, u"干掉"_s, u"关掉"_s},
        {u"安装"_s, u"装"_s},
        {u"所有者"_s, u"属主"_s, u"主人"_s, u"owner"_s},
        {u"缩放"_s, u"缩小"_s, u"放大"_s, u"调整大小"_s, u"resize"_s},
        {u"加密"_s, u"encrypt"_s},
        {u"解密"_s, u"decrypt"_s},
        {u"directory"_s, u"folder"_s},
        {u"image"_s, u"picture"_s, u"photo"_s},
        {u"remove"_s, u"delete"_s},
        {u"disk"_s, u"drive"_s},
        {u"周期"_s, u"每隔"_s, u"定时"_s, u"periodically"_s, u"every"_s},
        {u"卸载"_s, u"删除软件"_s},
        {u"内存"_s, u"ram"_s},
        {u"u盘"_s, u"移动硬盘"_s, u"usb"_s},
        {u"网卡"_s, u"网络接口"_s},
        {u"公网ip"_s, u"外网ip"_s, u"公网"_s, u"外网"_s},
        {u"进程"_s, u"process"_s},
        {u"端口"_s, u"port"_s},
        {u"压缩"_s, u"compress"_s},
        {u"服务"_s, u"service"_s},
        {u"位置"_s, u"哪里"_s, u"在哪"_s, u"在哪里"_s, u"路径"_s},
        {u"卡死"_s, u"卡住"_s, u"无响应"_s, u"挂起"_s},
        {u"多久"_s, u"多长时间"_s, u"时长"_s},
        {u"识别"_s, u"认出"_s, u"检测到"_s},
        {u"分割"_s, u"切分"_s, u"拆分"_s, u"切成"_s, u"切割"_s},
        {u"编译"_s, u"compile"_s},
        {u"调试"_s, u"debug"_s},
        {u"软件包"_s, u"package"_s},
        {u"截图"_s, u"截屏"_s, u"屏幕截图"_s, u"screenshot"_s},
        {u"大小"_s, u"尺寸"_s},
        {u"网速"_s, u"带宽"_s},
        {u"显卡"_s, u"gpu"_s},
    };
    return rows;
}

// Words of a typed phrase that say nothing about the task ("怎么压缩文件", "查看进程", "how to
// kill a process"): dropped, since the rest of the phrase says what the user looks for.
const QSet<QString>& fillerWords() {
    static const QSet<QString> words{
        u"怎么"_s, u"如何"_s, u"怎样"_s, u"怎么样"_s, u"一下"_s, u"工具"_s, u"命令"_s, u"程序"_s, u"软件"_s,
        u"使用"_s, u"进行"_s, u"一个"_s, u"的"_s, u"地"_s, u"得"_s, u"了"_s, u"吗"_s, u"呢"_s, u"吧"_s,
        u"查看"_s, u"显示"_s, u"列出"_s, u"看看"_s, u"看"_s, u"信息"_s, u"状态"_s, u"情况"_s, u"使用情况"_s,
        u"使用率"_s, u"已"_s, u"已经"_s, u"正在"_s, u"目前"_s, u"现在"_s, u"某"_s, u"某个"_s, u"某一"_s, u"某些"_s, u"一些"_s, u"所有"_s,
        u"全部"_s, u"当前"_s, u"我"_s, u"我的"_s, u"想"_s, u"要"_s, u"想要"_s, u"需要"_s, u"可以"_s, u"能"_s,
        u"用"_s, u"用来"_s, u"用于"_s, u"什么"_s, u"哪个"_s, u"哪些"_s, u"把"_s, u"将"_s, u"给"_s,
        u"在"_s, u"里"_s, u"中"_s, u"上"_s, u"个"_s, u"和"_s, u"与"_s, u"及"_s, u"或"_s, u"并"_s,
        u"一"_s, u"下"_s, u"是"_s, u"有"_s, u"有没有"_s, u"获取"_s, u"得到"_s, u"方法"_s, u"办法"_s,
        u"多少"_s, u"多大"_s, u"还"_s, u"没"_s, u"没有"_s, u"是否"_s, u"能否"_s,
        u"能不能"_s, u"一堆"_s, u"一点"_s, u"掉"_s, u"帮"_s, u"帮我"_s, u"给我"_s, u"电脑"_s, u"这个"_s,
        u"那个"_s, u"一样"_s, u"里面"_s, u"下来"_s, u"出来"_s, u"起来"_s, u"进来"_s, u"到了"_s, u"想知道"_s,
        u"知道"_s, u"想看"_s, u"想看看"_s, u"看一下"_s, u"瞧瞧"_s, u"一共"_s, u"总共"_s, u"啊"_s, u"呀"_s,
        u"哦"_s, u"嘛"_s, u"整个"_s, u"到底"_s, u"究竟"_s, u"一直"_s, u"老是"_s, u"为什么"_s, u"咋"_s,
        u"怎么办"_s, u"请"_s, u"请问"_s, u"麻烦"_s, u"你"_s, u"他"_s, u"它"_s, u"这"_s, u"那"_s, u"这些"_s,
        u"那些"_s, u"自己"_s, u"东西"_s,
        u"a"_s, u"an"_s, u"the"_s, u"to"_s, u"of"_s, u"for"_s, u"in"_s, u"on"_s, u"with"_s, u"my"_s,
        u"how"_s, u"do"_s, u"does"_s, u"i"_s, u"is"_s, u"are"_s, u"what"_s, u"and"_s, u"or"_s,
        u"from"_s, u"by"_s, u"at"_s, u"into"_s, u"all"_s, u"show"_s, u"command"_s, u"tool"_s, u"can"_s, u"check"_s, u"view"_s, u"see"_s,
        u"display"_s, u"get"_s, u"me"_s, u"want"_s, u"using"_s, u"use"_s, u"current"_s, u"some"_s, u"two"_s,
        u"where"_s, u"files"_s, u"which"_s, u"way"_s, u"please"_s, u"this"_s, u"that"_s, u"it"_s, u"as"_s};
    return words;
}

struct Everyday {
    QHash<QString, int> positions;
    int firstTier = 0;
};

// The everyday list: each name's position, most used first.
const Everyday& everyday() {
    static const Everyday list = [] {
        Everyday result;
        QFile file(u":/reference/everyday-commands.txt"_s);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith('#'))
                continue;
            if (line.trimmed() == "--") {
                result.firstTier = static_cast<int>(result.positions.size());
                continue;
            }
            for (const QByteArray& name : line.simplified().split(' ')) {
                if (!name.isEmpty() && !result.positions.contains(QString::fromUtf8(name)))
                    result.positions.insert(QString::fromUtf8(name), static_cast<int>(result.positions.size()));
            }
        }
        return result;
    }();
    return list;
}

// The pinyin a search matches for a purpose; the bundled library's summaries have theirs from the build.
QString pinyinOfPurpose(const QString& purpose) {
    if (const std::optional<QString> known = Reference::bundledSummaryPinyin(purpose))
        return *known;
    return ChineseText::searchPinyin(purpose);
}

// The words of the library's keywords that hold Chinese, lower-cased: what a typed phrase may be
// made of beyond the words of ICU's dictionary.
QSet<QString> vocabularyOf(const Reference::Table& descriptions) {
    QSet<QString> words;
    for (const Reference::Description& description : descriptions) {
        for (const QString& keyword : description.keywords) {
            for (const QString& word : keyword.toLower().split(u' ', Qt::SkipEmptyParts)) {
                if (word.size() > 1 && word.size() <= 6 && hasHan(word))
                    words.insert(word);
            }
        }
    }
    return words;
}

const QSet<QString>& bundledVocabulary() {
    static const QSet<QString> words = vocabularyOf(Reference::bundled());
    return words;
}

// A byte that continues a Latin word.
bool isWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// The first occurrence of `needle` that lies wholly inside [from, end), or nullptr.
const char* find(const char* from, const char* end, const QByteArray& needle) {
    const qsizetype size = needle.size();
    if (end - from < size || size == 0)
        return nullptr;
#if defined(__SSE2__)
    // Sixteen places at once: where the needle's first and last bytes both occur at the right
    // distance, the bytes between are compared. Far fewer places pass than with the first byte alone
    // (the lead byte of a Chinese character is shared by thousands of characters).
    if (size >= 2) {
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        const char* block = from;
        for (; end - block >= size - 1 + 16; block += 16) {
            const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + size - 1));
            auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
            for (; mask != 0; mask &= mask - 1) {
                const char* candidate = block + std::countr_zero(mask);
                if (std::memcmp(candidate + 1, needle.constData() + 1, static_cast<size_t>(size - 2)) == 0)
                    return candidate;
            }
        }
        from = block;
        if (end - from < size)
            return nullptr;
    }
#endif
    return static_cast<const char*>(
        ::memmem(from, static_cast<size_t>(end - from), needle.constData(), static_cast<size_t>(size)));
}

// Below these sizes a search or a ranking runs on one thread: starting others costs more.
constexpr size_t parallelBytes = 1 << 20;
constexpr size_t parallelEntries = 4'000;

// How many parts, one per core, work of `size` is split into when it reaches `threshold`.
size_t partsFor(size_t size, size_t threshold) {
    if (size < threshold)
        return 1;
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Runs `work(part, first, end)` for `parts` consecutive ranges of [0, count), the first on this
// thread and each other on a thread of its own, and returns when all are done.
template <typename Work>
void inParts(size_t parts, qint32 count, const Work& work) {
    const auto boundary = [&](size_t part) {
        return static_cast<qint32>(static_cast<qint64>(count) * static_cast<qint64>(part) / static_cast<qint64>(parts));
    };
    std::vector<std::jthread> others;
    others.reserve(parts - 1);
    for (size_t part = 1; part < parts; ++part)
        others.emplace_back([&work, part, first = boundary(part), end = boundary(part + 1)] { work(part, first, end); });
    work(0, 0, boundary(1));
}

// In these fields a Latin word matches only where it begins a word.
bool wordStartField(int field) {
    return field == keywordField || field == keywordPinyinField || field == manualField || field == exampleField ||
           field == pinyinField;
}

// Whether an occurrence of `needle` at `hit` in `field` (which begins at `begin`) counts. A Latin word
// must begin a word in the fields of words; a Chinese word must be a whole word of the labels (the
// category title, the source), so that 进程 does not find every command of 系统与进程.
bool counts(const char* hit, const char* begin, const QByteArray& needle, int field, bool wordStartsOnly) {
    const auto first = static_cast<unsigned char>(needle.front());
    if (isWordByte(needle.front()))
        return !(wordStartsOnly || wordStartField(field)) || hit == begin || !isWordByte(hit[-1]);
    if (first < 0x80 || field != metaField)
        return true;
    const bool before = hit == begin || static_cast<unsigned char>(hit[-1]) < 0x80;
    return before && static_cast<unsigned char>(hit[needle.size()]) < 0x80;
}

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
        // running, stopped: the doubled consonant of the ending goes too, as in "run" and "stop".
        const bool suffix = ending == u"ing" || ending == u"ed" || ending == u"er";
        if (suffix && stem.size() >= 3 && stem.back() == stem[stem.size() - 2] &&
            !QStringView(u"aeioulsz").contains(stem.back()))
            stem.chop(1);
        return stem.toUtf8();
    }
    return {};
}

// The names a versioned name stands beside: python3.11 → python3, clang-tblgen-14 → clang-tblgen,
// gpg2 → gpg.
QStringList plainNamesOf(const QString& name) {
    static const QRegularExpression versionSuffix(u"[-.]\\d+$"_s);
    static const QRegularExpression trailingDigits(u"(?<=[a-z])\\d+$"_s);
    QStringList plain;
    QString rest = name;
    while (true) {
        const QRegularExpressionMatch match = versionSuffix.match(rest);
        if (!match.hasMatch() || match.capturedStart() == 0)
            break;
        rest.truncate(match.capturedStart());
        plain.append(rest);
    }
    if (const QRegularExpressionMatch match = trailingDigits.match(rest);
        match.hasMatch() && match.capturedStart() > 0)
        plain.append(rest.left(match.capturedStart()));
    return plain;
}


// The words of a run of Chinese characters in a typed query.
QStringList wordsOf(const QString& run) {
    static const QByteArray mode = qgetenv("TOOLGROVE_SEGMENTER");
    if (mode == "bigram") {
        // Character pairs of what is left once the filler words are out, as CJK analysers index text.
        QStringList words;
        QString rest;
        const auto flush = [&] {
            if (rest.size() <= 2 && !rest.isEmpty())
                words.append(rest);
            for (qsizetype i = 0; i + 1 < rest.size() && rest.size() > 2; ++i)
                words.append(rest.sliced(i, 2));
            rest.clear();
        };
        for (const QString& word : ChineseText::words(run)) {
            if (fillerWords().contains(word))
                flush();
            else
                rest += word;
        }
        flush();
        return words;
    }
    return ChineseText::words(run);
}

// Merges the sorted, duplicate-free lists into `into`.
void unite(std::vector<qint32>& into, const std::vector<qint32>& other) {
    std::vector<qint32> merged;
    merged.reserve(into.size() + other.size());
    std::set_union(into.cbegin(), into.cend(), other.cbegin(), other.cend(), std::back_inserter(merged));
    into = std::move(merged);
}

void intersect(std::vector<qint32>& into, const std::vector<qint32>& other) {
    std::vector<qint32> common;
    std::set_intersection(into.cbegin(), into.cend(), other.cbegin(), other.cend(), std::back_inserter(common));
    into = std::move(common);
}

} // namespace

// One word of the query with its variants (synonyms, a stem), the entries where any of them matches,
// and its weight: the inverse document frequency over the index.
struct Term {
    struct Needle {
        QByteArray bytes;
        bool wordStartsOnly = false;
        double factor = 1;
        std::vector<qint32> entries;    // where it occurs
        std::vector<quint32> firstHits; // and the offset of its first occurrence there
    };
    QList<Needle> needles;
    std::vector<qint32> entries;
    double idf = 0;
    // A single character (式 of 分布式) says too little to make a command related on its own.
    bool telling = true;
};



// One blank-separated token: it matches when its whole text does, or when every one of its parts
// (the words of a Chinese phrase, the Latin and Chinese runs of a mixed token) does.
struct QueryToken {
    qsizetype whole = -1; // index into terms
    QList<qsizetype> parts;
    // Single characters left between the words of a phrase (卡 and 死 of 卡死了): they add to the
    // score where they match but are not required, unless the phrase has nothing else.
    QList<qsizetype> optionalParts;
    std::vector<qint32> entries;
    // The whole token weighs at least as much as its parts together, and a little more.
    double phraseFactor = 1;
};

struct CatalogSearch::Query {
    QList<Term> terms;
    QList<QueryToken> tokens;
};

struct CatalogSearch::Filters {
    std::optional<CommandCategory> category;
    std::vector<bool> sourcePasses;
    const std::optional<QSet<QString>>* members = nullptr;
};

CatalogSearch::CatalogSearch(const QList<CommandRecord>& commands, const LibraryState& library,
                             const Reference::Table& descriptions, std::stop_token stop)
    : m_records(commands) {
    if (&descriptions == &Reference::bundled()) {
        m_vocabulary = &bundledVocabulary();
    } else {
        m_ownVocabulary = std::make_shared<const QSet<QString>>(vocabularyOf(descriptions));
        m_vocabulary = m_ownVocabulary.get();
    }
    const qsizetype count = commands.size();
    m_categories.reserve(count);
    m_sourceIndexes.reserve(count);
    m_fields.reserve(static_cast<size_t>(count) * fieldCount + 1);
    m_entryStarts.reserve(static_cast<size_t>(count) + 1);
    m_prior.reserve(static_cast<size_t>(count));

    QSet<QString> names;
    names.reserve(count);
    for (const CommandRecord& record : commands)
        names.insert(record.name);

    const auto addField = [this](const QString& text) {
        m_fields.push_back(static_cast<quint32>(m_text.size()));
        m_text += text.toLower().toUtf8();
        m_text += fieldEnd;
    };
    // Purposes recur (the placeholder, a family's shared line): each one's pinyin is worked out once.
    QHash<QString, QString> purposePinyin;
    qsizetype built = 0;
    for (const CommandRecord& record : commands) {
        if (++built % 512 == 0 && stop.stop_requested()) {
            *this = CatalogSearch();
            return;
        }
        const CommandCategory category = record.categoryIn(library);
        const QString source = record.source();
        qsizetype sourceIndex = m_sourceLabels.indexOf(source);
        if (sourceIndex < 0) {
            sourceIndex = m_sourceLabels.size();
            m_sourceLabels.append(source);
        }
        m_categories.append(category);
        m_sourceIndexes.append(static_cast<quint8>(sourceIndex));

        const QString purpose = record.purposeIn(library);
        const auto description = descriptions.constFind(record.name);
        const bool described = description != descriptions.constEnd();
        QString keywords, keywordPinyin, examples;
        if (described) {
            for (const QString& keyword : description->keywords) {
                keywords += keyword + QChar(char16_t(keywordEnd));
                if (hasHan(keyword)) {
                    for (const ChineseText::Pinyin& reading : ChineseText::pinyin(keyword)) {
                        keywordPinyin += QString::fromLatin1(reading.full) + QChar(char16_t(keywordEnd));
                        if (reading.initials.size() > 1)
                            keywordPinyin += QString::fromLatin1(reading.initials) + QChar(char16_t(keywordEnd));
                    }
                }
            }
            for (const Reference::Example& example : description->examples)
                examples += example.summary + u' ';
        }
        for (const Reference::Example& example : library.examples.value(record.name))
            examples += example.summary + u' ';
        // Labels apart, so that a Chinese word matches a whole label or a blank-separated word of one.
        QString meta = title(category) + QChar(char16_t(keywordEnd)) + source;
        for (const QString& path : record.paths)
            meta += QChar(char16_t(keywordEnd)) + path;

        m_entryStarts.push_back(static_cast<quint32>(m_text.size()));
        addField(record.name);
        addField(keywords);
        addField(keywordPinyin);
        // The placeholder of a command nobody described says nothing of it: 说明 must not find them all.
        const QString indexedPurpose = purpose == placeholderSummary ? QString() : purpose;
        addField(indexedPurpose);
        // A purpose taken from the page is already in the purpose field.
        addField(record.manualSummary && *record.manualSummary != purpose ? *record.manualSummary : QString());
        addField(examples);
        auto pinyin = purposePinyin.constFind(indexedPurpose);
        if (pinyin == purposePinyin.constEnd())
            pinyin = purposePinyin.insert(indexedPurpose, pinyinOfPurpose(indexedPurpose));
        addField(*pinyin);
        addField(meta);

        const QStringList plainNames = plainNamesOf(record.name);
        const bool versioned =
            std::any_of(plainNames.cbegin(), plainNames.cend(), [&](const QString& plain) { return names.contains(plain); });
        // Described by the library, a family rule or the user's note.
        const bool known = described || record.summarySource == SummarySource::library || purpose != record.summary;
        const int position = everyday().positions.value(record.name, -1);
        m_everydayPosition.push_back(position < 0 ? unlisted : position);
        const float usage = position < 0 ? (described && !description->examples.isEmpty() ? examplesPrior : 1.0f)
                            : position < everyday().firstTier ? everydayPrior
                                                             : usualPrior;
        m_prior.push_back((versioned ? versionedPrior : 1.0f) * (known ? 1.0f : undescribedPrior) * usage);
        m_purposeFromPage.push_back(record.manualSummary && *record.manualSummary == purpose);
    }
    m_entryStarts.push_back(static_cast<quint32>(m_text.size()));
    m_fields.push_back(static_cast<quint32>(m_text.size()));

    std::vector<QByteArray> keys;
    keys.reserve(static_cast<size_t>(count));
    for (const CommandRecord& record : commands)
        keys.push_back(Text::nameSortKey(record.name));
    std::vector<qint32> byName(static_cast<size_t>(count));
    std::iota(byName.begin(), byName.end(), 0);
    std::stable_sort(byName.begin(), byName.end(), [&](qint32 a, qint32 b) { return keys[a] < keys[b]; });
    m_nameOrder.resize(static_cast<size_t>(count));
    for (size_t position = 0; position < byName.size(); ++position)
        m_nameOrder[static_cast<size_t>(byName[position])] = static_cast<qint32>(position);
}

QStringList CatalogSearch::joinKnownWords(const QStringList& pieces) const {
    // ICU's dictionary does not know every word of the trade (公网, u盘, 卡死): where it leaves
    // single characters, pieces that together make a word of the library's keywords are joined.
    if (!m_vocabulary)
        return pieces;
    // Only single characters join, or one single character with one neighbour (密钥 + 对, and a
    // filler word too: 软件 + 包).
    const auto joinable = [](const QStringList& span) {
        const auto singles = std::count_if(span.cbegin(), span.cend(), [](const QString& p) { return p.size() == 1; });
        return singles == span.size() || (span.size() == 2 && singles == 1);
    };
    QStringList joined;
    for (qsizetype i = 0; i < pieces.size();) {
        qsizetype taken = 1;
        for (qsizetype count = std::min<qsizetype>(3, pieces.size() - i); count > 1; --count) {
            const QStringList span = pieces.sliced(i, count);
            if (joinable(span) && m_vocabulary->contains(span.join(QString()))) {
                taken = count;
                break;
            }
        }
        joined.append(pieces.sliced(i, taken).join(QString()));
        i += taken;
    }
    return joined;
}

CatalogSearch::Query CatalogSearch::prepare(const QString& query) const {
    Query prepared;
    const auto termOf = [&prepared](const QString& word) {
        for (qsizetype i = 0; i < prepared.terms.size(); ++i) {
            if (prepared.terms[i].needles.first().bytes == word.toUtf8())
                return i;
        }
        Term term;
        term.needles.append({word.toUtf8(), false, 1, {}, {}});
        term.telling = word.size() > 1;
        if (const QByteArray stem = stemOf(word); !stem.isEmpty())
            term.needles.append({stem, true, variantFactor, {}, {}});
        for (const QStringList& row : synonymRows()) {
            if (!row.contains(word))
                continue;
            for (const QString& other : row) {
                if (other != word)
                    term.needles.append({other.toUtf8(), false, variantFactor, {}, {}});
            }
        }
        prepared.terms.append(std::move(term));
        return prepared.terms.size() - 1;
    };

    // Splits at every Unicode white-space character (U+3000 and no-break spaces included); control
    // characters count as blanks, since no text of the index holds them.
    QStringList words;
    const QString lowered = query.toLower();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= lowered.size(); ++i) {
        const bool boundary = i == lowered.size() || lowered.at(i).isSpace() || lowered.at(i).unicode() < 0x20;
        if (boundary && start >= 0) {
            words.append(lowered.sliced(start, i - start));
            start = -1;
        } else if (!boundary && start < 0) {
            start = i;
        }
    }
    // A query made only of filler words still looks for them.
    const bool allFiller =
        std::all_of(words.cbegin(), words.cend(), [](const QString& word) { return fillerWords().contains(word); });

    for (const QString& word : std::as_const(words)) {
        if (!allFiller && fillerWords().contains(word))
            continue;
        QueryToken token;
        token.whole = termOf(word);
        if (hasHan(word)) {
            QStringList parts;
            for (qsizetype i = 0; i < word.size();) {
                qsizetype end = i;
                const bool han = isHan(word[i]);
                while (end < word.size() && isHan(word[end]) == han)
                    ++end;
                const QString run = word.sliced(i, end - i);
                i = end;
                if (!han) {
                    parts.append(run);
                    continue;
                }
                parts += wordsOf(run);
            }
            parts = joinKnownWords(parts);
            QStringList kept;
            for (const QString& part : std::as_const(parts)) {
                if (!fillerWords().contains(part))
                    kept.append(part);
            }
            if (kept.isEmpty() && !allFiller)
                continue; // nothing but filler, such as 怎么查看
            if (!kept.isEmpty() && kept != QStringList{word}) {
                const bool hasWords =
                    std::any_of(kept.cbegin(), kept.cend(), [](const QString& part) { return part.size() > 1; });
                for (const QString& part : std::as_const(kept))
                    (hasWords && part.size() == 1 ? token.optionalParts : token.parts).append(termOf(part));
            }
        }
        prepared.tokens.append(std::move(token));
    }

    // Where each term matches, and what it weighs.
    const double total = static_cast<double>(m_records.size());
    for (Term& term : prepared.terms) {
        for (Term::Needle& needle : term.needles) {
            Hits hits = matchesOf(needle.bytes, needle.wordStartsOnly);
            needle.entries = std::move(hits.entries);
            needle.firstHits = std::move(hits.offsets);
            unite(term.entries, needle.entries);
        }
        const double found = static_cast<double>(term.entries.size());
        term.idf = std::log(1.0 + (total - found + 0.5) / (found + 0.5));
    }

    for (QueryToken& token : prepared.tokens) {
        token.entries = prepared.terms[token.whole].entries;
        if (token.parts.isEmpty())
            continue;
        std::vector<qint32> all = prepared.terms[token.parts.first()].entries;
        double partsIdf = 0;
        for (const qsizetype part : std::as_const(token.parts)) {
            intersect(all, prepared.terms[part].entries);
            partsIdf += prepared.terms[part].idf;
        }
        token.phraseFactor = 1.2 * std::max(1.0, partsIdf / prepared.terms[token.whole].idf);
        unite(token.entries, all);
    }
    return prepared;
}

CatalogSearch::Hits CatalogSearch::matchesOf(const QByteArray& needle, bool wordStartsOnly) const {
    if (needle.isEmpty())
        return {};
    const auto entryCount = static_cast<qint32>(m_entryStarts.size() - 1);
    std::vector<Hits> found(partsFor(static_cast<size_t>(m_text.size()), parallelBytes));
    inParts(found.size(), entryCount, [&](size_t part, qint32 first, qint32 end) {
        found[part] = matchesIn(needle, wordStartsOnly, first, end);
    });
    Hits hits = std::move(found.front());
    for (size_t part = 1; part < found.size(); ++part) {
        hits.entries.insert(hits.entries.end(), found[part].entries.cbegin(), found[part].entries.cend());
        hits.offsets.insert(hits.offsets.end(), found[part].offsets.cbegin(), found[part].offsets.cend());
    }
    return hits;
}

CatalogSearch::Hits CatalogSearch::matchesIn(const QByteArray& needle, bool wordStartsOnly, qint32 firstEntry,
                                             qint32 endEntry) const {
    Hits hits;
    const char* const text = m_text.constData();
    const char* const end = text + m_entryStarts[static_cast<size_t>(endEntry)];
    const auto lastStart = m_entryStarts.cbegin() + endEntry;
    auto entry = static_cast<size_t>(firstEntry);
    for (const char* from = text + m_entryStarts[entry]; const char* hit = find(from, end, needle);) {
        const auto offset = static_cast<quint32>(hit - text);
        entry = static_cast<size_t>(
            std::upper_bound(m_entryStarts.cbegin() + static_cast<qsizetype>(entry), lastStart, offset) -
            m_entryStarts.cbegin() - 1);
        const quint32* fields = m_fields.data() + entry * fieldCount;
        int field = fieldCount - 1;
        while (field > 0 && fields[field] > offset)
            --field;
        if (!counts(hit, text + fields[field], needle, field, wordStartsOnly)) {
            from = hit + 1;
            continue;
        }
        hits.entries.push_back(static_cast<qint32>(entry));
        hits.offsets.push_back(offset);
        from = text + m_entryStarts[entry + 1];
        ++entry;
    }
    return hits;
}

double CatalogSearch::weightOf(qsizetype entry, const QByteArray& needle, bool wordStartsOnly,
                               quint32 firstHit) const {
    const char* const text = m_text.constData();
    const quint32* fields = m_fields.data() + entry * fieldCount;
    // No field before the first occurrence that counts holds one.
    int firstField = fieldCount - 1;
    while (firstField > 0 && fields[firstField] > firstHit)
        --firstField;
    // The first occurrence in the field that counts.
    const auto occurrence = [&](int field) -> const char* {
        const char* const begin = text + fields[field];
        const char* const end = text + fields[field + 1] - 1;
        for (const char* from = begin; const char* hit = find(from, end, needle); from = hit + 1) {
            if (counts(hit, begin, needle, field, wordStartsOnly))
                return hit;
        }
        return nullptr;
    };
    // Whether some occurrence is a whole item of a list field.
    const auto wholeItem = [&](int field, const char* hit) {
        const char* const begin = text + fields[field];
        for (; hit; hit = find(hit + 1, text + fields[field + 1] - 1, needle)) {
            if ((hit == begin || hit[-1] == keywordEnd) && hit[needle.size()] == keywordEnd)
                return true;
        }
        return false;
    };

    double best = 0;
    if (firstField == nameField) {
        const qsizetype length = fields[nameField + 1] - 1 - fields[nameField];
        if (firstHit == fields[nameField])
            return length == needle.size() ? nameEqualWeight : namePrefixWeight;
        best = nameInsideWeight;
    }
    if (firstField <= keywordField) {
        if (const char* hit = occurrence(keywordField))
            return std::max(best, wholeItem(keywordField, hit) ? keywordEqualWeight : keywordInsideWeight);
    }
    for (int field = std::max<int>(firstField, keywordPinyinField); field < fieldCount; ++field) {
        double weight = fieldWeights[field];
        if (field == keywordPinyinField)
            weight = keywordPinyinEqualWeight;
        else if (field == purposeField && m_purposeFromPage[static_cast<size_t>(entry)])
            weight = fieldWeights[manualField]; // a purpose that is the page's own line counts as the page
        if (weight <= best)
            continue;
        if (const char* hit = occurrence(field)) {
            if (field == keywordPinyinField && !wholeItem(field, hit))
                weight = keywordPinyinInsideWeight;
            return std::max(best, weight);
        }
    }
    return best;
}

bool CatalogSearch::passes(qsizetype entry, const Filters& filters) const {
    if (filters.category && m_categories[entry] != *filters.category)
        return false;
    if (!filters.sourcePasses[m_sourceIndexes[entry]])
        return false;
    return !*filters.members || (*filters.members)->contains(m_records[entry].name);
}

QList<CommandRecord> CatalogSearch::filter(const QString& query, std::optional<CommandCategory> category,
                                           const std::optional<QString>& source,
                                           const std::optional<QSet<QString>>& members) const {
    Filters filters{category, std::vector<bool>(static_cast<size_t>(m_sourceLabels.size()), true), &members};
    if (source) {
        for (qsizetype i = 0; i < m_sourceLabels.size(); ++i)
            filters.sourcePasses[static_cast<size_t>(i)] = m_sourceLabels[i].contains(*source);
    }
    QList<CommandRecord> result;
    const Query prepared = prepare(query);
    if (prepared.tokens.isEmpty()) {
        for (qsizetype entry = 0; entry < m_records.size(); ++entry) {
            if (passes(entry, filters))
                result.append(m_records[entry]);
        }
        return result;
    }
    std::vector<qint32> entries = prepared.tokens.first().entries;
    for (const QueryToken& token : prepared.tokens)
        intersect(entries, token.entries);
    for (const qint32 entry : entries) {
        if (passes(entry, filters))
            result.append(m_records[entry]);
    }
    return result;
}

CatalogSearch::Ranking CatalogSearch::rank(const QString& query, const QStringList& priorities,
                                           std::optional<CommandCategory> category,
                                           const std::optional<QString>& source,
                                           const std::optional<QSet<QString>>& members) const {
    Filters filters{category, std::vector<bool>(static_cast<size_t>(m_sourceLabels.size()), true), &members};
    if (source) {
        for (qsizetype i = 0; i < m_sourceLabels.size(); ++i)
            filters.sourcePasses[static_cast<size_t>(i)] = m_sourceLabels[i].contains(*source);
    }
    const Query prepared = prepare(query);
    Ranking ranking;
    if (prepared.tokens.isEmpty()) {
        ranking.records = filter(query, category, source, members);
        ranking.matched = ranking.records.size();
        return ranking;
    }

    // Equal scores: the caller's priorities, then the everyday list, then the name order.
    constexpr int everydayRank = 1'000;
    QHash<QString, int> priorityOf;
    for (qsizetype i = priorities.size() - 1; i >= 0; --i)
        priorityOf.insert(priorities[i], static_cast<int>(i));

    const auto contains = [](const std::vector<qint32>& entries, qint32 entry) {
        return std::binary_search(entries.cbegin(), entries.cend(), entry);
    };
    const auto termScore = [&](qsizetype termIndex, qint32 entry) {
        const Term& term = prepared.terms[termIndex];
        if (!contains(term.entries, entry))
            return 0.0;
        double best = 0;
        for (const Term::Needle& needle : term.needles) {
            const auto at = std::lower_bound(needle.entries.cbegin(), needle.entries.cend(), entry);
            if (at == needle.entries.cend() || *at != entry)
                continue;
            const quint32 firstHit = needle.firstHits[static_cast<size_t>(at - needle.entries.cbegin())];
            best = std::max(best, weightOf(entry, needle.bytes, needle.wordStartsOnly, firstHit) * needle.factor);
        }
        return best * term.idf;
    };
    // The words of the query that count for related commands: a word that no command holds tells
    // them apart no better than a typing error.
    const auto counts = [&](qsizetype term) { return prepared.terms[term].entries.empty() ? 0 : 1; };
    const auto wordsOf = [&](const QueryToken& token) {
        int words = token.parts.isEmpty() ? counts(token.whole) : 0;
        for (const qsizetype part : token.parts)
            words += counts(part);
        return words;
    };
    // A word that tells what a related command is for: not a lone character; and a common word (one
    // that a fifth of the commands hold: 文件, 运行) only for a command that matches half the query.
    const auto commonCount = static_cast<size_t>(commonWordShare * static_cast<double>(m_records.size()));
    const auto rare = [&](qsizetype term) { return prepared.terms[term].entries.size() <= commonCount; };
    // The number of the query's words that an entry matches; none unless it matches a telling word.
    const auto matchedWords = [&](qint32 entry, int queryWords) {
        int words = 0;
        bool telling = false;
        bool rareTelling = false;
        const auto matchedTerm = [&](qsizetype term, bool isTelling) {
            telling = telling || isTelling;
            rareTelling = rareTelling || (isTelling && rare(term));
        };
        for (const QueryToken& token : prepared.tokens) {
            if (contains(token.entries, entry)) {
                words += wordsOf(token);
                matchedTerm(token.whole, prepared.terms[token.whole].telling || token.parts.size() > 1);
                continue;
            }
            for (const qsizetype part : token.parts) {
                if (contains(prepared.terms[part].entries, entry)) {
                    words += counts(part);
                    matchedTerm(part, prepared.terms[part].telling);
                }
            }
        }
        return rareTelling || (telling && 2 * words >= queryWords) ? words : 0;
    };

    struct Scored {
        qint32 entry;
        qint64 score; // hundredths, so that nearly equal scores tie and the priorities decide
        int priority;
    };
    const auto scoreOf = [&](qint32 entry) {
        double score = 0;
        for (const QueryToken& token : prepared.tokens) {
            // A phrase that occurs as typed counts more than its words found apart.
            if (const double whole = termScore(token.whole, entry); whole > 0) {
                score += whole * token.phraseFactor;
                continue;
            }
            for (const qsizetype part : token.parts)
                score += termScore(part, entry);
            for (const qsizetype part : token.optionalParts)
                score += termScore(part, entry);
        }
        return Scored{entry, std::llround(score * m_prior[static_cast<size_t>(entry)] * 100),
                      priorityOf.value(m_records[entry].name,
                                       everydayRank + m_everydayPosition[static_cast<size_t>(entry)])};
    };
    const auto better = [this](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return m_nameOrder[static_cast<size_t>(a.entry)] < m_nameOrder[static_cast<size_t>(b.entry)];
    };

    std::vector<qint32> matched = prepared.tokens.first().entries;
    for (const QueryToken& token : prepared.tokens)
        intersect(matched, token.entries);
    // Many matches are scored in parts, one per core.
    std::vector<std::vector<Scored>> scoredParts(partsFor(matched.size(), parallelEntries));
    inParts(scoredParts.size(), static_cast<qint32>(matched.size()), [&](size_t part, qint32 first, qint32 end) {
        for (qint32 i = first; i < end; ++i) {
            if (const qint32 entry = matched[static_cast<size_t>(i)]; passes(entry, filters))
                scoredParts[part].push_back(scoreOf(entry));
        }
    });
    std::vector<Scored> scored = std::move(scoredParts.front());
    for (size_t part = 1; part < scoredParts.size(); ++part)
        scored.insert(scored.end(), scoredParts[part].cbegin(), scoredParts[part].cend());
    std::sort(scored.begin(), scored.end(), better);
    ranking.records.reserve(static_cast<qsizetype>(scored.size()));
    for (const Scored& item : scored)
        ranking.records.append(m_records[item.entry]);
    ranking.matched = ranking.records.size();
    if (ranking.matched >= fewMatches)
        return ranking;

    // Few matches: the commands that match any telling word of the query follow, those that match
    // more of its words first.
    int queryWords = 0;
    for (const QueryToken& token : prepared.tokens)
        queryWords += wordsOf(token);
    std::vector<qint32> candidates;
    for (const Term& term : prepared.terms)
        unite(candidates, term.entries);
    std::vector<Scored> related;
    for (const qint32 entry : candidates) {
        if (contains(matched, entry) || !passes(entry, filters))
            continue;
        const int words = matchedWords(entry, queryWords);
        if (words == 0)
            continue;
        Scored item = scoreOf(entry);
        item.score = item.score * words / std::max(1, queryWords);
        if (item.score > 0)
            related.push_back(item);
    }
    const auto kept = std::min<size_t>(related.size(), maxRelated);
    std::partial_sort(related.begin(), related.begin() + static_cast<qsizetype>(kept), related.end(), better);
    for (size_t i = 0; i < kept; ++i)
        ranking.records.append(m_records[related[i].entry]);
    return ranking;
}

QStringList CatalogSearch::explain(const QString& query) const {
    const Query prepared = prepare(query);
    QStringList lines;
    const auto describe = [&](qsizetype index) {
        const Term& term = prepared.terms[index];
        QStringList needles;
        for (const Term::Needle& needle : term.needles)
            needles.append(QString::fromUtf8(needle.bytes) + (needle.wordStartsOnly ? u"…"_s : u""_s));
        return u"%1 (%2 commands, idf %3)"_s.arg(needles.join(u'|')).arg(term.entries.size()).arg(term.idf, 0, 'f', 2);
    };
    for (const QueryToken& token : prepared.tokens) {
        QStringList parts;
        for (const qsizetype part : token.parts)
            parts.append(describe(part));
        for (const qsizetype part : token.optionalParts)
            parts.append(u"optional "_s + describe(part));
        lines.append(describe(token.whole) + (parts.isEmpty() ? QString() : u" = "_s + parts.join(u" + "_s)));
    }
    return lines;
}
