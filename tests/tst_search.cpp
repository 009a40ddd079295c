/*
 * Checks that catalog search finds the right commands, in the right order, against small catalogs
 * and JSON libraries built in memory. Each search test builds a CatalogSearch from records, a
 * LibraryState and parsed descriptions, runs filter() or rank(), and reduces the result to command
 * names for comparison. filter() gives just the matches, while rank() puts the matches first,
 * counts them in matched, and may append related commands after them. The shared catalogs are
 * constant and each test makes its own search object, so the tests do not depend on the order in
 * which they run.
 */
#include "CatalogSearch.h"
#include "CoreError.h"
#include "LibraryState.h"

#include <QJsonDocument>
#include <QTest>

#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

// A record without paths counts as a shell builtin, so cd, with its empty list, is the only
// builtin in the catalog below. The other fields are copied as given.
CommandRecord record(const QString& name, const QString& summary, CommandCategory category, const QStringList& paths) {
    CommandRecord r;
    r.isBuiltin = paths.isEmpty();
    r.name = name;
    r.summary = summary;
    r.category = category;
    r.paths = paths;
    return r;
}

// A small catalog searched without library keywords, so only the record's own text counts.
const QList<CommandRecord> catalog{
    record(u"git"_s, u"提交与分支管理"_s, CommandCategory::development, {u"/usr/bin/git"_s}),
    record(u"gitk"_s, u"浏览提交历史"_s, CommandCategory::development, {u"/usr/local/homebrew/bin/gitk"_s}),
    record(u"ssh"_s, u"远程登录"_s, CommandCategory::network, {u"/usr/bin/ssh"_s}),
    record(u"rg"_s, u"Search text fast"_s, CommandCategory::text, {u"/opt/homebrew/bin/rg"_s}),
    record(u"tree"_s, u"以树形列出目录"_s, CommandCategory::files, {u"/usr/bin/tree"_s}),
    record(u"mytool"_s, u"自用脚本"_s, CommandCategory::other, {u"/home/me/.local/bin/mytool"_s}),
    record(u"cd"_s, u"切换目录"_s, CommandCategory::shell, {}),
    record(u"nodesc"_s, placeholderSummary, CommandCategory::other, {u"/usr/bin/nodesc"_s}),
};

// Keeps the order of the records, so comparing two name lists checks the order as well as the
// members. Tests that do not care about order sort the result first.
QStringList names(const QList<CommandRecord>& records) {
    QStringList result;
    for (const CommandRecord& r : records)
        result.append(r.name);
    return result;
}

// Takes the record by value, so a fresh record() can be wrapped directly and a shared one would
// stay unchanged.
CommandRecord withPage(CommandRecord r, const QString& manualSummary) {
    r.manualSummary = manualSummary;
    return r;
}

// A library with keywords, and a catalog whose records also keep their manual page's summary.
const QByteArray keywordLibrary = R"({"version": 1, "commands": {
    "ss": {"summary": "查看套接字信息", "category": "network", "keywords": ["端口", "port"]},
    "ssh": {"summary": "通过 SSH 登录远程主机", "category": "network", "keywords": ["远程", "服务器"]},
    "docker": {"summary": "管理容器与镜像", "category": "system", "keywords": ["container"]}
}})";

// Several records are here in order not to match: "report" in df's page holds "port", and "tools"
// in pkgkit's page holds "ls". The last three have no page summary, so docker can be found by
// "contain" only through its library keyword "container".
const QList<CommandRecord> pagedCatalog{
    withPage(record(u"ss"_s, u"查看套接字信息"_s, CommandCategory::network, {u"/usr/bin/ss"_s}),
             u"another utility to investigate sockets"_s),
    withPage(record(u"ssh"_s, u"通过 SSH 登录远程主机"_s, CommandCategory::network, {u"/usr/bin/ssh"_s}),
             u"OpenSSH remote login client"_s),
    withPage(record(u"gzip"_s, u"用 gzip 格式压缩或解压文件"_s, CommandCategory::files, {u"/usr/bin/gzip"_s}),
             u"compress or expand files"_s),
    withPage(record(u"xz"_s, u"压缩或解压 .xz 数据"_s, CommandCategory::files, {u"/usr/bin/xz"_s}),
             u"Compress or decompress .xz and .lzma files"_s),
    withPage(record(u"tar"_s, u"创建和解开 tar 归档"_s, CommandCategory::files, {u"/usr/bin/tar"_s}),
             u"an archiving utility"_s),
    withPage(record(u"df"_s, u"报告文件系统的空间占用"_s, CommandCategory::files, {u"/usr/bin/df"_s}),
             u"report file system space usage"_s),
    withPage(record(u"pkgkit"_s, u"软件包辅助命令"_s, CommandCategory::packages, {u"/usr/bin/pkgkit"_s}),
             u"various package tools"_s),
    record(u"ls"_s, u"列出目录内容"_s, CommandCategory::files, {u"/usr/bin/ls"_s}),
    record(u"docker"_s, u"管理容器与镜像"_s, CommandCategory::system, {u"/usr/bin/docker"_s}),
    record(u"convert"_s, u"转换和处理图像"_s, CommandCategory::media, {u"/usr/bin/convert"_s}),
};


// A library and catalog for the order of results: keywords mark the commands that do a task, the
// others only mention it.
const QByteArray rankingLibrary = R"({"version": 1, "commands": {
    "gzip": {"summary": "用 gzip 格式压缩文件", "category": "files", "keywords": ["压缩"]},
    "bzip2": {"summary": "用 bzip2 格式压缩文件", "category": "files", "keywords": ["压缩"]},
    "bzcmp": {"summary": "逐字节比较 bzip2 压缩文件", "category": "files"},
    "tar": {"summary": "创建和解开 tar 归档", "category": "files", "keywords": ["打包", "压缩", "解压"]},
    "ps": {"summary": "列出当前进程", "category": "system", "keywords": ["进程"]},
    "pstree": {"summary": "以树形列出进程", "category": "system", "keywords": ["进程"]},
    "systemd-run": {"summary": "在临时单元中运行命令", "category": "system"},
    "python3": {"summary": "运行 Python 3 解释器", "category": "development"},
    "python3.11": {"summary": "运行 Python 3.11 解释器", "category": "development"},
    "clang-tblgen": {"summary": "生成 Clang 的表格驱动代码", "category": "development"},
    "clang-tblgen-14": {"summary": "生成 Clang 14 的表格驱动代码", "category": "development"},
    "ldd": {"summary": "列出程序需要的共享库", "category": "development", "keywords": ["动态库", "依赖"]},
    "fc-list": {"summary": "列出系统中的字体", "category": "media"},
    "ss": {"summary": "查看套接字信息", "category": "network", "keywords": ["端口", "port"]},
    "ys": {"summary": "自用脚本", "category": "other"},
    "apt-file": {"summary": "查找文件属于哪个软件包", "category": "packages", "keywords": ["软件包"]}
}})";

// Builds the record from the library's own entry, so the catalog and the descriptions given to the
// same CatalogSearch agree on summary and category. The source is set to library because ranking
// is expected to place such commands before those described only by a page.
CommandRecord described(const QString& name, const Reference::Table& library) {
    const Reference::Description& description = library.value(name);
    CommandRecord r = record(name, description.summary, description.category, {u"/usr/bin/"_s + name});
    r.summarySource = SummarySource::library;
    return r;
}

// The local static is parsed on the first call and then shared, so the catalog and each search use
// the same table.
const Reference::Table& rankingDescriptions() {
    static const Reference::Table table = Reference::parseLibrary(rankingLibrary);
    return table;
}

// The records are listed in alphabetical order, with zipinfo last. Tests on ties rely on this:
// bzip2 stands before gzip here, so a result with gzip first cannot come from catalog order.
QList<CommandRecord> rankingCatalog() {
    QList<CommandRecord> records;
    for (const QString& name : {u"apt-file"_s, u"bzcmp"_s, u"bzip2"_s, u"clang-tblgen"_s, u"clang-tblgen-14"_s, u"fc-list"_s,
                                u"gzip"_s, u"ldd"_s, u"ps"_s, u"pstree"_s, u"python3"_s, u"python3.11"_s, u"ss"_s,
                                u"systemd-run"_s, u"tar"_s, u"ys"_s})
        records.append(described(name, rankingDescriptions()));
    // The position is counted from the end: with 16 records this is index 14, and only ys follows
    // it. A name added after tar in the list, or zipinfo appended before this line, would give the
    // page summary to another command.
    records[records.size() - 2].manualSummary = u"an archiving utility"_s; // tar
    // Described only by its page: it comes after a described command that matches as well.
    CommandRecord zipinfo = withPage(record(u"zipinfo"_s, u"list detailed information about a ZIP archive"_s,
                                            CommandCategory::files, {u"/usr/bin/zipinfo"_s}),
                                     u"list detailed information about a ZIP archive"_s);
    zipinfo.summarySource = SummarySource::manual;
    records.append(zipinfo);
    return records;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name. That slot then runs once per row, and the names in QFETCH must equal
// those given to addColumn.
class SearchTest : public QObject {
    Q_OBJECT

private slots:
    // Rows for the matching rules on a record's own text: name, summary, path, category title and
    // source label. The expected names stand in catalog order, because queries() compares the
    // lists unsorted.
    void queries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = names(catalog);
        QTest::newRow("empty keeps index order") << QString() << all;
        QTest::newRow("blanks only") << u" \t\u3000"_s << all;
        QTest::newRow("upper case") << u"SSH"_s << QStringList{u"ssh"_s};
        QTest::newRow("two tokens") << u"git 提交"_s << QStringList{u"git"_s, u"gitk"_s};
        QTest::newRow("tokens in any order") << u"提交 git"_s << QStringList{u"git"_s, u"gitk"_s};
        // "git" is held by git and gitk, 远程 only by ssh. No single record holds both, so the
        // result is empty and not the union.
        QTest::newRow("every token must occur") << u"git 远程"_s << QStringList{};
        QTest::newRow("ideographic blank splits") << u"git\u3000分支"_s << QStringList{u"git"_s};
        QTest::newRow("no-break space splits") << u"git\u00a0分支"_s << QStringList{u"git"_s};
        QTest::newRow("category title") << u"网络与连接"_s << QStringList{u"ssh"_s};
        // Every command of 系统与进程 would match 进程: a Chinese word must be a whole label.
        QTest::newRow("part of a category title") << u"连接"_s << QStringList{};
        QTest::newRow("word of a source label") << u"内建"_s << QStringList{u"cd"_s};
        // Both paths contain "homebrew", though under different roots: /usr/local/homebrew/bin for
        // gitk and /opt/homebrew/bin for rg.
        QTest::newRow("source label") << u"homebrew"_s << QStringList{u"gitk"_s, u"rg"_s};
        QTest::newRow("user source") << u"用户工具"_s << QStringList{u"mytool"_s};
        QTest::newRow("builtin source") << u"shell 内建"_s << QStringList{u"cd"_s};
        QTest::newRow("path") << u"/opt/homebrew/bin"_s << QStringList{u"rg"_s};
        // "earc" lies inside "Search" in the summary of rg. A record's own summary is matched
        // anywhere in a word, unlike the page summary, where bothLanguages expects "press" not to
        // find "compress".
        QTest::newRow("middle of a word") << u"earc"_s << QStringList{u"rg"_s};
        // Full-width letters are not folded to plain ones, so this does not find git.
        QTest::newRow("full-width latin") << u"ｇｉｔ"_s << QStringList{};
        QTest::newRow("the placeholder of an undescribed command") << u"补充 说明"_s << QStringList{};
        // git and gitk carry this category, but only its displayed title is searchable, not its
        // value in the code.
        QTest::newRow("raw category value is not searchable") << u"development"_s << QStringList{};
    }
    void queries() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const CatalogSearch search(catalog, LibraryState(), {});
        QCOMPARE(names(search.filter(query)), expected);
    }

    // Rows for searching Chinese summaries, English page summaries and library keywords together.
    // A single query may take one word from each of them.
    void bothLanguages_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList compressors{u"gzip"_s, u"xz"_s};
        QTest::newRow("English word of the page") << u"compress"_s << compressors;
        QTest::newRow("start of a word") << u"COMPRE"_s << compressors;
        QTest::newRow("not inside a word") << u"press"_s << QStringList{};
        QTest::newRow("ls is not in tools") << u"ls"_s << QStringList{u"ls"_s};
        QTest::newRow("port is not in report") << u"port"_s << QStringList{u"ss"_s};
        // The page of tar says "archiving", not "archives". The two words meet in a shared stem,
        // so neither has to contain the other.
        QTest::newRow("plural finds another form") << u"archives"_s << QStringList{u"tar"_s};
        QTest::newRow("two English words") << u"remote login"_s << QStringList{u"ssh"_s};
        // Both gzip and xz match "compress" through their pages, but only the summary of gzip
        // holds 格式. The words of a query may be met by different texts of the same record.
        QTest::newRow("English and Chinese") << u"compress 格式"_s << QStringList{u"gzip"_s};
        QTest::newRow("Chinese and English") << u"解压 lzma"_s << QStringList{u"xz"_s};
        QTest::newRow("English keyword") << u"contain"_s << QStringList{u"docker"_s};
        QTest::newRow("Chinese keyword") << u"端口"_s << QStringList{u"ss"_s};
        // The summary of ssh has the two words the other way round, as 登录远程, so the phrase can
        // match only after being split into 远程 and 登录.
        QTest::newRow("words in another order") << u"远程登录"_s << QStringList{u"ssh"_s};
        // 服务器 occurs only among the keywords of ssh, while 登录 and 远程 are in its summary.
        QTest::newRow("words split by a keyword") << u"登录远程服务器"_s << QStringList{u"ssh"_s};
        QTest::newRow("filler words dropped") << u"怎么查看端口"_s << QStringList{u"ss"_s};
        // 登录 alone would find ssh, but no record holds 火星. A word that is not known still has to
        // match and is not dropped like a filler word.
        QTest::newRow("unknown words still count") << u"登录火星"_s << QStringList{};
        // The token is split where Latin letters meet Chinese ones, giving "ssh" and 登录, with no
        // blank needed.
        QTest::newRow("Latin run inside a token") << u"ssh登录"_s << QStringList{u"ssh"_s};
        QTest::newRow("everyday synonym") << u"图片"_s << QStringList{u"convert"_s};
        QTest::newRow("synonym inside a phrase") << u"图片转换"_s << QStringList{u"convert"_s};
    }
    void bothLanguages() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const Reference::Table descriptions = Reference::parseLibrary(keywordLibrary);
        // Makes sure that all three entries were read, so that a failing row points at the search
        // and not at a broken library text.
        QCOMPARE(descriptions.size(), 3);
        const CatalogSearch search(pagedCatalog, LibraryState(), descriptions);
        QCOMPARE(names(search.filter(query)), expected);
    }

    // The commands that do the task come first; a command that only mentions it, or whose category
    // title holds the word, comes later; a versioned sibling follows its plain name.
    void ranking_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("later");
        // The first column names the commands that must lead, in any order among themselves, and
        // is written sorted because ranking() sorts before comparing. Here bzip2, gzip and tar
        // have 压缩 as a keyword, while bzcmp only mentions it in its summary and must come fourth
        // or later.
        QTest::newRow("keyword before purpose") << u"压缩"_s << QStringList{u"bzip2"_s, u"gzip"_s, u"tar"_s}
                                                << QStringList{u"bzcmp"_s};
        QTest::newRow("keyword first") << u"进程"_s << QStringList{u"ps"_s, u"pstree"_s} << QStringList{};
        QTest::newRow("name equal before name prefix") << u"ps"_s << QStringList{u"ps"_s} << QStringList{u"pstree"_s};
        QTest::newRow("plain name before its version") << u"python3"_s << QStringList{u"python3"_s}
                                                       << QStringList{u"python3.11"_s};
        QTest::newRow("plain name before a numbered sibling") << u"tblgen"_s << QStringList{u"clang-tblgen"_s}
                                                              << QStringList{u"clang-tblgen-14"_s};
        QTest::newRow("described before undescribed") << u"archive"_s << QStringList{u"tar"_s}
                                                      << QStringList{u"zipinfo"_s};
        // "ys" is the name of one command and also the pinyin initials of 压缩, which is how the
        // other three are found.
        QTest::newRow("name before pinyin initials") << u"ys"_s << QStringList{u"ys"_s}
                                                     << QStringList{u"bzip2"_s, u"gzip"_s, u"tar"_s};
        // Four commands hold 压缩 but only bzcmp also holds 比较, so it leads even without a keyword.
        QTest::newRow("rare word outweighs a common one") << u"压缩 比较"_s << QStringList{u"bzcmp"_s}
                                                          << QStringList{};
    }
    // Checks the head of the ranking, then the commands that must come behind it, and last that
    // rank() and filter() accept the same set of commands.
    void ranking() {
        QFETCH(QString, query);
        QFETCH(QStringList, first);
        QFETCH(QStringList, later);
        const CatalogSearch search(rankingCatalog(), LibraryState(), rankingDescriptions());
        const CatalogSearch::Ranking ranking = search.rank(query, {});
        // Cuts off the related commands that may follow the matches, since filter() does not
        // return them and the comparison at the end would fail.
        const QStringList found = names(ranking.records).first(ranking.matched);
        // The bound keeps first() within the list when fewer commands are found than expected. The
        // comparison below then fails with a readable message instead of an invalid access.
        QStringList top = found.first(std::min(found.size(), first.size()));
        top.sort();
        QCOMPARE(top, first);
        // indexOf gives -1 for a missing name, which is below the size of the leading list, so a
        // later command must be found as well as come behind.
        for (const QString& name : later)
            QVERIFY2(found.indexOf(name) >= first.size(), qPrintable(found.join(u' ')));
        // The window, the terminal and the filter agree on what matches.
        QStringList filtered = names(search.filter(query));
        // Sorted copies are compared because rank() orders by how well a command matches, while
        // only the set of names has to agree here.
        QStringList ranked = found;
        filtered.sort();
        ranked.sort();
        QCOMPARE(ranked, filtered);
    }

    // Without priorities, commands people use every day come first among equally good answers.
    void everydayCommandsLeadEqualAnswers() {
        const CatalogSearch search(rankingCatalog(), LibraryState(), rankingDescriptions());
        const QStringList packed = names(search.rank(u"压缩"_s, {}).records);
        QVERIFY2(packed.indexOf(u"gzip"_s) < packed.indexOf(u"bzip2"_s), qPrintable(packed.join(u' ')));
    }

    // tar and gzip are listed in the reverse of their catalog order, so the priorities must
    // decide. bzip2 is not listed and follows them, but stays ahead of bzcmp, which has no keyword
    // for 压缩.
    void equalScoresFollowThePriorities() {
        const CatalogSearch search(rankingCatalog(), LibraryState(), rankingDescriptions());
        QCOMPARE(names(search.rank(u"压缩"_s, {u"tar"_s, u"gzip"_s}).records).first(3),
                 (QStringList{u"tar"_s, u"gzip"_s, u"bzip2"_s}));
    }

    // A phrase typed without blanks is split into its words, filler words left out.
    void phrases_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // 查看 is a filler word and is dropped. Otherwise it would have to match too, and it is not
        // in the texts of ldd, only in those of ss.
        QTest::newRow("words and filler") << u"查看动态库依赖"_s << QStringList{u"ldd"_s};
        QTest::newRow("synonym of a word") << u"怎么查看共享库的依赖"_s << QStringList{u"ldd"_s};
        QTest::newRow("question words") << u"如何查看端口"_s << QStringList{u"ss"_s};
        // Dropping filler does not loosen the rest: ss holds "port", but no command in this
        // catalog holds "open", so nothing matches.
        QTest::newRow("English filler") << u"how to list open port"_s << QStringList{};
        QTest::newRow("English word with filler") << u"the port"_s << QStringList{u"ss"_s};
        // With all words dropped the query would be empty and return the whole catalog. The filler
        // word is therefore searched itself, and it occurs in the summary of ss.
        QTest::newRow("only filler still searches") << u"查看"_s << QStringList{u"ss"_s};
        QTest::newRow("a filler word joins a character into a keyword") << u"是哪个软件包的"_s
                                                                         << QStringList{u"apt-file"_s};
        // "zipping" loses its ending and the doubled letter, leaving "zip". It matches only at the
        // start of a word, so zipinfo is found but gzip and bzip2, which hold it further in, are
        // not.
        QTest::newRow("stem of a doubled consonant") << u"zipping"_s << QStringList{u"zipinfo"_s};
    }
    void phrases() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const CatalogSearch search(rankingCatalog(), LibraryState(), rankingDescriptions());
        QCOMPARE(names(search.filter(query)), expected);
    }

    // When every word finds little, the commands that match most of the query's weight follow the
    // matches; a query that relates to nothing finds nothing.
    void relatedWhenFew_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("matched");
        QTest::addColumn<QStringList>("related");
        // fc-list holds 字体, but no command holds 已安装, so there is no match. The word that is found
        // carries enough of the query's weight for the command to be offered as related.
        QTest::newRow("a word no command holds") << u"查看已安装字体"_s << QStringList{} << QStringList{u"fc-list"_s};
        QTest::newRow("two words apart") << u"服务器 端口"_s << QStringList{} << QStringList{u"ss"_s};
        QTest::newRow("matches first") << u"ldd 依赖"_s << QStringList{u"ldd"_s} << QStringList{};
        QTest::newRow("nothing relates") << u"火星 登录"_s << QStringList{} << QStringList{};
    }
    // The related column lists the commands that must directly follow the matches, and further
    // ones may come after them.
    void relatedWhenFew() {
        QFETCH(QString, query);
        QFETCH(QStringList, matched);
        QFETCH(QStringList, related);
        const CatalogSearch search(rankingCatalog(), LibraryState(), rankingDescriptions());
        const CatalogSearch::Ranking ranking = search.rank(query, {});
        const QStringList found = names(ranking.records);
        QCOMPARE(found.first(ranking.matched), matched);
        // sliced() drops the matches, and the bound stops first() from reading past the end when
        // fewer related commands are returned than expected.
        QCOMPARE(found.sliced(ranking.matched).first(std::min(related.size(), found.size() - ranking.matched)),
                 related);
        // Filters hold for the related commands too.
        const CatalogSearch::Ranking filtered = search.rank(query, {}, CommandCategory::packages);
        QVERIFY(filtered.records.isEmpty());
    }

    // A rare word the user added (依赖) makes the commands that hold only the other word related
    // commands, not strangers; a common word alone does not.
    void aRareWordDoesNotHideTheOthers() {
        const CatalogSearch search(rankingCatalog(), LibraryState(), rankingDescriptions());
        const CatalogSearch::Ranking ranking = search.rank(u"压缩 依赖"_s, {});
        // 压缩 is held by four commands and 依赖 only by ldd. None holds both, so everything returned
        // is merely related.
        QCOMPARE(ranking.matched, 0);
        const QStringList related = names(ranking.records);
        // The rarer word weighs more, which puts ldd first. value(0) gives an empty string for an
        // empty list, so the comparison fails normally in that case.
        QCOMPARE(related.value(0), u"ldd"_s);
        for (const QString& name : {u"gzip"_s, u"bzip2"_s, u"tar"_s})
            QVERIFY2(related.contains(name), qPrintable(related.join(u' ')));

        // A word that many commands hold (压缩 here) relates a command only with half of the query.
        const QStringList fewer = names(search.rank(u"压缩 依赖 端口"_s, {}).records);
        QVERIFY2(fewer.contains(u"ldd"_s) && fewer.contains(u"ss"_s), qPrintable(fewer.join(u' ')));
        QVERIFY2(!fewer.contains(u"gzip"_s), qPrintable(fewer.join(u' ')));
    }

    // Pinyin in full and by initials finds Chinese purposes and keywords.
    void pinyin_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("full pinyin") << u"yasuo"_s << QStringList{u"bzcmp"_s, u"bzip2"_s, u"gzip"_s, u"tar"_s};
        QTest::newRow("keyword pinyin") << u"duankou"_s << QStringList{u"ss"_s};
        QTest::newRow("initials") << u"dk"_s << QStringList{u"ss"_s};
        QTest::newRow("start of a reading") << u"ziti"_s << QStringList{u"fc-list"_s};
        QTest::newRow("not inside a reading") << u"asuo"_s << QStringList{};
    }
    void pinyin() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const CatalogSearch search(rankingCatalog(), LibraryState(), rankingDescriptions());
        QStringList found = names(search.filter(query));
        // Only the set of commands matters here, so the expected lists are written in sorted
        // order.
        found.sort();
        QCOMPARE(found, expected);
    }

    // A user's note takes the place of the summary, so 套接字 no longer finds ss. The library keyword
    // 端口 and the page's word "sockets" stay searchable beside the note.
    void noteKeepsTheWordsOfPageAndLibrary() {
        LibraryState library;
        library.notes.insert(u"ss"_s, u"看连接"_s);
        const CatalogSearch search(pagedCatalog, library, Reference::parseLibrary(keywordLibrary));
        QCOMPARE(names(search.filter(u"套接字"_s)), QStringList{});
        QCOMPARE(names(search.filter(u"端口"_s)), QStringList{u"ss"_s});
        QCOMPARE(names(search.filter(u"sockets"_s)), QStringList{u"ss"_s});
    }

    // A single string where a list is required leaves the table empty, while null reads as having
    // no keywords.
    void keywordsMustBeTexts() {
        QVERIFY(Reference::parseLibrary(R"({"version": 1, "commands": {
            "ss": {"summary": "查看套接字信息", "category": "network", "keywords": "端口"}}})")
                    .isEmpty());
        const auto table = Reference::parseLibrary(R"({"version": 1, "commands": {
            "ss": {"summary": "查看套接字信息", "category": "network", "keywords": null}}})");
        QCOMPARE(table.value(u"ss"_s).keywords, QStringList{});
    }

    // The page's summary is an optional key of the catalog file: older catalogs load without it.
    void manualSummaryInTheCatalog() {
        const CommandRecord paged = pagedCatalog.first();
        const QJsonObject object = toJson(paged);
        QCOMPARE(object.value(u"manualSummary"_s).toString(), u"another utility to investigate sockets"_s);
        QCOMPARE(fromJson<CommandRecord>(object), paged);

        // Removing the key gives a record without a page summary, and writing that record again
        // omits the key and does not store an empty value. A value of the wrong type is different
        // from a missing key and raises CoreError.
        QJsonObject older = object;
        older.remove(u"manualSummary"_s);
        QCOMPARE(fromJson<CommandRecord>(older).manualSummary, std::nullopt);
        QVERIFY(!toJson(fromJson<CommandRecord>(older)).contains(u"manualSummary"_s));

        QJsonObject wrong = object;
        wrong.insert(u"manualSummary"_s, 5);
        QVERIFY_THROWS_EXCEPTION(CoreError, fromJson<CommandRecord>(wrong));
    }

    // An empty query matches every record, so the first calls show each filter alone: category,
    // source label and set of allowed names. The last call joins a query with two filters.
    void filtersCombine() {
        LibraryState library;
        const CatalogSearch search(catalog, library, {});
        QCOMPARE(names(search.filter({}, CommandCategory::development)), (QStringList{u"git"_s, u"gitk"_s}));
        QCOMPARE(names(search.filter({}, std::nullopt, u"Homebrew / 本地"_s)), (QStringList{u"gitk"_s, u"rg"_s}));
        QCOMPARE(names(search.filter({}, std::nullopt, u"不存在"_s)), QStringList{});
        // Names in the set that are not in the catalog, such as "gone", are ignored.
        QCOMPARE(names(search.filter({}, std::nullopt, std::nullopt, QSet<QString>{u"ssh"_s, u"gone"_s})),
                 QStringList{u"ssh"_s});
        // An empty set allows no command at all, whereas std::nullopt means that names are not
        // filtered. The two must not be treated alike.
        QCOMPARE(names(search.filter({}, std::nullopt, std::nullopt, QSet<QString>{})), QStringList{});
        // gitk matches the query and the category as well, but its Homebrew path gives it another
        // source label, so only git remains.
        QCOMPARE(names(search.filter(u"git"_s, CommandCategory::development, u"系统命令"_s)), QStringList{u"git"_s});
    }

    // The sweep finds a word wherever it lies in an index large enough to be searched in parts: at
    // its start and end, and across the blocks compared at once. Letters that no name, path, label or
    // English filler word uses, so that only the purposes can match.
    void findsEveryOccurrenceInALargeIndex() {
        // The fixed seed repeats the same data on each run. The standard defines the output of
        // this generator, and taking remainders instead of using a distribution class keeps the
        // data equal across standard libraries.
        std::mt19937 random(11);
        const QString letters = u"acdfghjkmpqvwxz"_s;
        // Makes a word of 1 to 7 letters.
        const auto word = [&] {
            QString text;
            for (auto length = 1 + random() % 7; length > 0; --length)
                text += letters[static_cast<qsizetype>(random() % letters.size())];
            return text;
        };
        QList<CommandRecord> records;
        for (int i = 0; i < 15'000; ++i) {
            QStringList words;
            // At least two words per summary, which the choice between the first and second word
            // further down depends on.
            for (auto count = 2 + random() % 6; count > 0; --count)
                words.append(word());
            records.append(record(u"t"_s + QString::number(i), words.join(u' '), CommandCategory::other,
                                  {u"/usr/bin/t"_s + QString::number(i)}));
        }
        const CatalogSearch search(records, LibraryState(), {});
        // The first word of the first summary and the last word of the last one lie at the two
        // ends of the indexed purposes.
        QStringList queries{records.first().summary.section(u' ', 0, 0), records.last().summary.section(u' ', -1)};
        for (int i = 0; i < 150; ++i) {
            const QString words = records[static_cast<qsizetype>(random() % records.size())].summary;
            const auto which = static_cast<int>(random() % 2);
            const QString one = words.section(u' ', which, which);
            // Takes a piece of 2 to 4 letters, or the whole word if it is shorter. For a 7-letter
            // word and a length of 3, the start is drawn from 0 to 4, so the piece may lie at the
            // front, in the middle or at the end.
            const auto length = std::min<qsizetype>(one.size(), 2 + static_cast<qsizetype>(random() % 3));
            queries.append(one.sliced(static_cast<qsizetype>(random() % (one.size() - length + 1)), length));
        }
        for (const QString& query : std::as_const(queries)) {
            if (query.size() < 2)
                continue;
            // The expected names come from a plain scan of every summary, independent of the
            // index. They are collected in catalog order, so filter() has to return its matches in
            // that order too.
            QStringList expected;
            for (const CommandRecord& r : std::as_const(records)) {
                if (r.summary.contains(query))
                    expected.append(r.name);
            }
            QVERIFY2(names(search.filter(query)) == expected, qPrintable(query));
        }
    }

    // Covers what a user can change: notes, categories and groups. tree is moved from files to
    // text, and as it was the only files command, that category becomes empty both for the filter
    // and in the index.
    void libraryShapesTheIndex() {
        LibraryState library;
        library.notes.insert(u"ssh"_s, u"连接服务器"_s);
        library.notes.insert(u"tree"_s, QString());
        library.categories.insert(u"tree"_s, CommandCategory::text);
        library.groups.append(CommandGroup{QUuid::createUuid(), u"我的工具箱"_s, {u"ssh"_s}});
        const CatalogSearch search(catalog, library, {});
        QCOMPARE(names(search.filter(u"远程"_s)), QStringList{});           // replaced by the note
        QCOMPARE(names(search.filter(u"服务器"_s)), QStringList{u"ssh"_s}); // the note is searchable
        QCOMPARE(names(search.filter(u"树形"_s)), QStringList{u"tree"_s});  // an empty note hides nothing
        QCOMPARE(names(search.filter(u"文本与数据"_s)), (QStringList{u"rg"_s, u"tree"_s}));
        QCOMPARE(names(search.filter({}, CommandCategory::files)), QStringList{});
        QCOMPARE(names(search.filter({}, CommandCategory::text)), (QStringList{u"rg"_s, u"tree"_s}));
        QCOMPARE(names(search.filter(u"我的工具箱"_s)), QStringList{}); // group names are not searchable
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
