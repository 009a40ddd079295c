/*
 * Checks how a command name gets its Chinese purpose and category. A name is looked up in a
 * library table first, then among known name families, and what remains is classified by keywords
 * in its name and text. Most tests pass a small or empty table of their own, so they do not depend
 * on the bundled wording. The last two compare the table built into the program with the library
 * file and with the pinyin worked out at run time.
 */
#include "ChineseText.h"
#include "Reference.h"

#include <QFile>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

using Reference::Description;

namespace {

// git-lfs also fits the git family but has another category there, which lets a test tell which
// source answered. The extra keys, note in an entry and comment at the top, must be ignored.
const QByteArray smallLibrary = R"({"version":1,"commands":{
    "git-lfs":{"summary":"管理 Git 大文件","category":"files"},
    "dig":{"summary":"查询 DNS","category":"network","note":"extra keys are fine"}},
  "comment":"ignored"})";

} // namespace

class ReferenceTest : public QObject {
    Q_OBJECT

private slots:
    void purposeFromLibraryThenFamily_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("summary"); // empty: no purpose
        QTest::addColumn<CommandCategory>("category");
        QTest::newRow("library beats family") << u"git-lfs"_s << u"管理 Git 大文件"_s << CommandCategory::files;
        // Family purposes are a fixed phrase followed by the full name, and the category comes
        // with the family.
        QTest::newRow("git family") << u"git-svn"_s << u"Git 的配套命令：git-svn。"_s << CommandCategory::development;
        QTest::newRow("pip3.12") << u"pip3.12"_s << u"Python 软件包管理工具：pip3.12。"_s << CommandCategory::packages;
        QTest::newRow("python3.12") << u"python3.12"_s << u"Python 3 版本工具：python3.12。"_s
                                    << CommandCategory::development;
        QTest::newRow("llvm") << u"llvm-ar"_s << u"LLVM 编译工具链组件：llvm-ar。"_s << CommandCategory::development;
        QTest::newRow("clang") << u"clang-format"_s << u"Clang 编译工具链组件：clang-format。"_s
                               << CommandCategory::development;
        QTest::newRow("jupyter") << u"jupyter-lab"_s << u"Jupyter 交互式计算组件：jupyter-lab。"_s
                                 << CommandCategory::development;
        // The git family needs the hyphen, so gitk gets no purpose. The category in rows without a
        // summary is a filler that is not compared.
        QTest::newRow("gitk has no hyphen") << u"gitk"_s << QString() << CommandCategory::other;
        QTest::newRow("case-sensitive") << u"Git-svn"_s << QString() << CommandCategory::other;
    }
    void purposeFromLibraryThenFamily() {
        QFETCH(QString, name);
        QFETCH(QString, summary);
        QFETCH(CommandCategory, category);
        const auto table = Reference::parseLibrary(smallLibrary);
        QCOMPARE(table.size(), 2);
        const auto purpose = Reference::purpose(name, table);
        if (summary.isEmpty()) {
            QCOMPARE(purpose, std::nullopt);
        } else {
            QCOMPARE(purpose, (Description{summary, category}));
            // The text network would by itself give the network category, so this shows that a
            // known purpose comes before keywords.
            QCOMPARE(Reference::classify(name, u"network"_s, table), category);
        }
    }

    void classifyByKeywords_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<CommandCategory>("category");
        // Text is lowered before matching, and the keyword is dns with a blank after it. dnsutil
        // in the next row has a u there and matches nothing.
        QTest::newRow("dig DNS") << u"dig2"_s << u"DNS lookup utility"_s << CommandCategory::network;
        QTest::newRow("dns needs a blank") << u"dnsutil"_s << QString() << CommandCategory::other;
        QTest::newRow("tar archives") << u"tar2"_s << u"manipulate tape archives"_s << CommandCategory::files;
        // Both file and network occur in the text; the order in which categories are tried
        // decides, not the position of the words.
        QTest::newRow("network before file") << u"x"_s << u"copy a file over the network"_s << CommandCategory::network;
        QTest::newRow("keyword in the name") << u"httpd"_s << QString() << CommandCategory::network;
        // Keywords match inside words, too: profile contains file.
        QTest::newRow("profile matches file") << u"x"_s << u"show profile"_s << CommandCategory::files;
        QTest::newRow("upper case text") << u"x"_s << u"ENCRYPT things"_s << CommandCategory::security;
        // The text speaks of compressing files, but the keywords do not match Chinese, so the
        // category stays other.
        QTest::newRow("Chinese only") << u"x"_s << u"压缩文件"_s << CommandCategory::other;
        // U+212A lowers to a plain k, which turns the text into kernel module. Lowering ASCII
        // letters alone would miss it.
        QTest::newRow("Kelvin sign lowers to k") << u"x"_s << u"\u212Aernel module"_s << CommandCategory::system;
        QTest::newRow("keyword at the very end") << u"x"_s << u"a shell"_s << CommandCategory::shell;
        QTest::newRow("package manager") << u"x"_s << u"the package manager"_s << CommandCategory::packages;
        // kernel and process point to system, but terminal belongs to shell, which is tried
        // earlier.
        QTest::newRow("system last") << u"x"_s << u"kernel process terminal"_s << CommandCategory::shell;
    }
    void classifyByKeywords() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(CommandCategory, category);
        // The empty table leaves name families and keywords as the possible sources of an answer.
        QCOMPARE(Reference::classify(name, text, {}), category);
    }

    void brokenLibrariesAreEmpty_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("bad json") << QByteArray(R"({"version":1,"commands":{)");
        QTest::newRow("no version") << QByteArray(R"({"commands":{}})");
        QTest::newRow("version as text") << QByteArray(R"({"version":"1","commands":{}})");
        // The entry a is valid, yet one unknown category in b empties the whole table instead of
        // dropping b alone.
        QTest::newRow("one bad category")
            << QByteArray(R"({"version":1,"commands":{"a":{"summary":"x","category":"files"},)"
                          R"("b":{"summary":"y","category":"games"}}})");
        QTest::newRow("entry without summary") << QByteArray(R"({"version":1,"commands":{"a":{"category":"files"}}})");
        QTest::newRow("empty") << QByteArray();
    }
    void brokenLibrariesAreEmpty() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(Reference::parseLibrary(bytes).size(), 0);
    }

    // The table the build writes out of the library file holds exactly what the file says, texts
    // with quotes, backslashes and question marks included.
    void bundledLibraryIsTheLibraryFileLoadedOnceFromAnyThread() {
        // The tasks return addresses, not copies, so the comparison below can prove that the
        // threads got one and the same table.
        QList<QFuture<const Reference::Table*>> tables;
        for (int i = 0; i < 4; ++i)
            tables.append(QtConcurrent::run([] { return &Reference::bundled(); }));
        QFile file(u":/reference/commands.zh-CN.json"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Reference::Table expected = Reference::parseLibrary(file.readAll());
        // Two empty tables would be equal, so a library file that failed to parse has to be ruled
        // out first.
        QVERIFY(!expected.isEmpty());
        for (auto& table : tables)
            QCOMPARE(table.result(), &Reference::bundled());
        QCOMPARE(Reference::bundledCount(), expected.size());
        QVERIFY(Reference::bundled() == expected);
    }

    // The pinyin the build worked out for each summary is what the search would work out itself.
    void bundledSummariesCarryTheirSearchPinyin() {
        for (const Reference::Description& description : Reference::bundled())
            QCOMPARE(Reference::bundledSummaryPinyin(description.summary), ChineseText::searchPinyin(description.summary));
        // Text that is not a bundled summary has no stored pinyin and answers with nullopt, not
        // with an empty string.
        QCOMPARE(Reference::bundledSummaryPinyin(u"不在说明库里的一句话"_s), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ReferenceTest)
#include "tst_reference.moc"
