// Search over a generated catalog of 50,000 records: per query, the ranked search the window runs
// for its recommended order (matches scored and sorted, related commands when few match), against
// fzf --filter and grep -F -i over the same search texts written one per line. Both peers
// include their process start; ours is the call inside the running program. The texts hold what the
// index holds: the manual page's English summary of every record that has a page, and keywords for
// the records the library describes.
#include "BenchSupport.h"
#include "store/GroveStore.h"
#include "CatalogSearch.h"
#include "LibraryState.h"
#include "SyntheticCatalog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

constexpr qsizetype recordCount = 50'000;
// Each of our rounds is two calls inside this process, while each peer round starts fzf once and
// grep once per query word; with 19 queries, fzf alone is started 95 times.
constexpr int ourRounds = 21;
constexpr int peerRounds = 5;

} // namespace

// The data goes through three stages whose order matters: the records are completed in place, the
// index is built from them, and the same fields are then written out for the peers. Each query is
// timed on all sides before the next one starts, and the closing ratios compare medians of the
// per-query medians, so each query weighs the same however slow it is.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before any peer starts, so that processes inheriting this environment treat the Chinese
    // text as UTF-8.
    qputenv("LC_ALL", "C.UTF-8");
    QList<CommandRecord> records = SyntheticCatalog::make(recordCount);
    const LibraryState library;
    // Every record with a page keeps its English summary; every described one gets keywords.
    const QStringList pages{u"list directory contents"_s,
                            u"print lines that match patterns"_s,
                            u"OpenSSH remote login client"_s,
                            u"compress or expand files"_s,
                            u"command-line JSON processor"_s,
                            u"transfer a URL"_s,
                            u"report a snapshot of the current processes"_s,
                            u"GNU project C and C++ compiler"_s,
                            u"another utility to investigate sockets"_s,
                            u"stream editor for filtering and transforming text"_s};
    const QList<QStringList> keywordSets{
        {u"端口"_s, u"端口占用"_s, u"网络连接"_s, u"port"_s},
        {u"下载"_s, u"下载文件"_s, u"上传"_s, u"download"_s, u"http"_s},
        {u"压缩"_s, u"解压"_s, u"打包"_s, u"归档"_s, u"archive"_s},
        {u"远程登录"_s, u"远程连接"_s, u"服务器"_s, u"remote"_s},
        {u"进程"_s, u"任务管理器"_s, u"资源占用"_s, u"monitor"_s},
        {u"替换"_s, u"文本替换"_s, u"批量替换"_s, u"replace"_s},
    };
    Reference::Table descriptions;
    // Texts are dealt out by position, so the same catalog always gets the same ones: record 23
    // takes page summary 3 (23 % 10) if it has a page, and keyword set 5 (23 % 6) if the library
    // describes it. This must finish before the index is built, or the index and the peers' file
    // would hold different texts.
    for (qsizetype i = 0; i < records.size(); ++i) {
        CommandRecord& record = records[i];
        if (record.manualPath)
            record.manualSummary = pages[i % pages.size()];
        if (record.summarySource == SummarySource::library)
            descriptions.insert(record.name, {record.summary, record.category, keywordSets[i % keywordSets.size()]});
    }

    const double buildStart = now();
    const CatalogSearch search(records, library, descriptions);
    const double buildTime = now() - buildStart;

    // The same search texts, one per line, for the peers.
    QTemporaryDir temp;
    const QString texts = temp.filePath(u"texts.txt"_s);
    {
        // The file lives only in this block: its destructor flushes and closes it, so the peers,
        // which open it by name, find the last lines too.
        QFile file(texts);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the search texts");
        for (const CommandRecord& record : records) {
            const CommandCategory category = record.categoryIn(library);
            QString line =
                record.name + u' ' + record.purposeIn(library) + u' ' + title(category) + u' ' + record.source();
            for (const QString& path : record.paths)
                line += u' ' + path;
            if (record.manualSummary)
                line += u' ' + *record.manualSummary;
            // A name without a table entry yields an empty keyword list and adds nothing to its
            // line.
            for (const QString& keyword : descriptions.value(record.name).keywords)
                line += u' ' + keyword;
            // One line per record lets a line-based match in a peer stand for a matching record.
            file.write(line.toUtf8() + '\n');
        }
    }
    print(u"search: %1 records, index built in %2 ms"_s.arg(recordCount).arg(buildTime * 1000, 0, 'f', 1));

    const QStringList queries{u"git"_s,      u"ssh"_s,       u"json"_s,       u"py"_s,         u"compress"_s,
                              u"压缩"_s,     u"网络"_s,      u"编译"_s,       u"文本与数据"_s, u"git 提交"_s,
                              u"list dir"_s, u"http 下载"_s, u"curl local"_s, u"压缩 文件"_s,  u"端口"_s,
                              u"remote"_s,   u"processes"_s, u"远程登录"_s,   u"图片"_s};
    QList<double> ours, fzf, grep, filterOnly;
    print(u"  query            matches   ours µs    fzf ms   grep ms"_s);
    for (const QString& query : queries) {
        QList<double> ourTimes, filterTimes;
        qsizetype matches = 0;
        // The two calls are timed separately, and their results are freed only at the end of the
        // round, outside both intervals.
        for (int round = 0; round < ourRounds; ++round) {
            const double start = now();
            const CatalogSearch::Ranking ranking = search.rank(query, GroveStore::priorities);
            ourTimes.append(now() - start);
            const double filterStart = now();
            const QList<CommandRecord> found = search.filter(query);
            filterTimes.append(now() - filterStart);
            matches = ranking.records.size();
        }
        filterOnly.append(median(filterTimes));
        QList<double> fzfTimes, grepTimes;
        // Every query needs at least one word, since tokens.first() below has no fallback.
        const QStringList tokens = query.split(u' ', Qt::SkipEmptyParts);
        // Only the first grep reads the file; each further one filters the output before it. "git
        // 提交" becomes a grep for "git" over the texts, piped into a grep for "提交".
        QList<QStringList> grepPipeline{{u"/usr/bin/grep"_s, u"-F"_s, u"-i"_s, u"-e"_s, tokens.first(), texts}};
        for (qsizetype i = 1; i < tokens.size(); ++i)
            grepPipeline.append({u"/usr/bin/grep"_s, u"-F"_s, u"-i"_s, u"-e"_s, tokens[i]});
        for (int round = 0; round < peerRounds; ++round) {
            fzfTimes.append(run({{u"/usr/bin/fzf"_s, u"--filter"_s, query}}, texts).wall);
            grepTimes.append(run(grepPipeline).wall);
        }
        ours.append(median(ourTimes));
        fzf.append(median(fzfTimes));
        grep.append(median(grepTimes));
        // Times are kept in seconds: 0.0004 of ours prints as 400 µs, and 0.02 of a peer as 20.00
        // ms.
        print(u"  %1 %2 %3 %4 %5"_s.arg(query, -14)
                  .arg(matches, 9)
                  .arg(ours.last() * 1e6, 9, 'f', 0)
                  .arg(fzf.last() * 1000, 9, 'f', 2)
                  .arg(grep.last() * 1000, 9, 'f', 2));
    }
    print(u"  of our median %1 µs, the strict filter alone takes %2 µs; the rest is the ranking"_s
              .arg(median(ours) * 1e6, 0, 'f', 0)
              .arg(median(filterOnly) * 1e6, 0, 'f', 0));
    print(u"  (grep of a two-word query is a pipeline of two greps, so that both words must occur)"_s);
    // The goal of 0.02 is a fiftieth of fzf's time: if fzf's median were 50 ms, ours would have to
    // be within 1 ms. Against grep below, the goal of 1.0 asks only for equal time.
    printRatio(u"search"_s, u"median query, ranked vs fzf --filter"_s, median(ours) * 1000,
               median(fzf) * 1000, 0.02, u"ms"_s);
    printRatio(u"search"_s, u"median query, ranked vs grep -F -i"_s, median(ours) * 1000,
               median(grep) * 1000, 1.0, u"ms"_s);
    return 0;
}
