#include "CatalogSearch.h"
#include "LibraryState.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

CommandRecord record(const QString& name, const QString& summary, CommandCategory category, const QStringList& paths) {
    CommandRecord r;
    r.isBuiltin = paths.isEmpty();
    r.name = name;
    r.summary = summary;
    r.category = category;
    r.paths = paths;
    return r;
}

// A small catalog whose names are not in the bundled library, so summaries stay as given.
const QList<CommandRecord> catalog{
    record(u"git"_s, u"提交与分支管理"_s, CommandCategory::development, {u"/usr/bin/git"_s}),
    record(u"gitk"_s, u"浏览提交历史"_s, CommandCategory::development, {u"/usr/local/bin/gitk"_s}),
    record(u"ssh"_s, u"远程登录"_s, CommandCategory::network, {u"/usr/bin/ssh"_s}),
    record(u"rg"_s, u"Search text fast"_s, CommandCategory::text, {u"/opt/homebrew/bin/rg"_s}),
    record(u"tree"_s, u"以树形列出目录"_s, CommandCategory::files, {u"/usr/bin/tree"_s}),
    record(u"mytool"_s, u"自用脚本"_s, CommandCategory::other, {u"/home/me/.local/bin/mytool"_s}),
    record(u"cd"_s, u"切换目录"_s, CommandCategory::shell, {}),
};

QStringList names(const QList<CommandRecord>& records) {
    QStringList result;
    for (const CommandRecord& r : records)
        result.append(r.name);
    return result;
}

} // namespace

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void queries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = names(catalog);
        QTest::newRow("empty keeps index order") << QString() << all;
        QTest::newRow("blanks only") << u" \t\u3000"_s << all;
        QTest::newRow("upper case") << u"SSH"_s << QStringList{u"ssh"_s};
        QTest::newRow("two tokens") << u"git 提交"_s << QStringList{u"git"_s, u"gitk"_s};
        QTest::newRow("tokens in any order") << u"提交 git"_s << QStringList{u"git"_s, u"gitk"_s};
        QTest::newRow("every token must occur") << u"git 远程"_s << QStringList{};
        QTest::newRow("ideographic blank splits") << u"git\u3000分支"_s << QStringList{u"git"_s};
        QTest::newRow("no-break space splits") << u"git\u00a0分支"_s << QStringList{u"git"_s};
        QTest::newRow("category title") << u"网络与连接"_s << QStringList{u"ssh"_s};
        QTest::newRow("source label") << u"homebrew"_s << QStringList{u"gitk"_s, u"rg"_s};
        QTest::newRow("user source") << u"用户工具"_s << QStringList{u"mytool"_s};
        QTest::newRow("builtin source") << u"shell 内建"_s << QStringList{u"cd"_s};
        QTest::newRow("path") << u"/opt/homebrew/bin"_s << QStringList{u"rg"_s};
        QTest::newRow("middle of a word") << u"earc"_s << QStringList{u"rg"_s};
        QTest::newRow("full-width latin") << u"ｇｉｔ"_s << QStringList{};
        QTest::newRow("raw category value is not searchable") << u"development"_s << QStringList{};
    }
    void queries() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const CatalogSearch search(catalog, LibraryState());
        QCOMPARE(names(search.filter(query)), expected);
    }

    void filtersCombine() {
        LibraryState library;
        const CatalogSearch search(catalog, library);
        QCOMPARE(names(search.filter({}, CommandCategory::development)), (QStringList{u"git"_s, u"gitk"_s}));
        QCOMPARE(names(search.filter({}, std::nullopt, u"Homebrew / 本地"_s)), (QStringList{u"gitk"_s, u"rg"_s}));
        QCOMPARE(names(search.filter({}, std::nullopt, u"不存在"_s)), QStringList{});
        QCOMPARE(names(search.filter({}, std::nullopt, std::nullopt, QSet<QString>{u"ssh"_s, u"gone"_s})),
                 QStringList{u"ssh"_s});
        QCOMPARE(names(search.filter({}, std::nullopt, std::nullopt, QSet<QString>{})), QStringList{});
        QCOMPARE(names(search.filter(u"git"_s, CommandCategory::development, u"系统命令"_s)), QStringList{u"git"_s});
    }

    void libraryShapesTheIndex() {
        LibraryState library;
        library.notes.insert(u"ssh"_s, u"连接服务器"_s);
        library.notes.insert(u"tree"_s, QString());
        library.categories.insert(u"tree"_s, CommandCategory::text);
        library.groups.append(CommandGroup{QUuid::createUuid(), u"我的工具箱"_s, {u"ssh"_s}});
        const CatalogSearch search(catalog, library);
        QCOMPARE(names(search.filter(u"远程"_s)), QStringList{});           // replaced by the note
        QCOMPARE(names(search.filter(u"服务器"_s)), QStringList{u"ssh"_s}); // the note is searchable
        QCOMPARE(names(search.filter(u"树形"_s)), QStringList{u"tree"_s});  // an empty note hides nothing
        QCOMPARE(names(search.filter(u"文本与数据"_s)), (QStringList{u"rg"_s, u"tree"_s}));
        QCOMPARE(names(search.filter({}, CommandCategory::files)), QStringList{});
        QCOMPARE(names(search.filter({}, CommandCategory::text)), (QStringList{u"rg"_s, u"tree"_s}));
        QCOMPARE(names(search.filter(u"我的工具箱"_s)), QStringList{}); // group names are not searchable
    }
};

QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
