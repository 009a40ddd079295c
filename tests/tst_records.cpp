/*
 * Checks the rules that command records and the user's library keep: name order, category values,
 * source labels, the choice of a summary, group edits and JSON reading. Records mostly come from
 * CommandRecord::make and libraries from their own operations, then both go through toJson and
 * fromJson and are compared as whole values. The two meet in purposeIn and categoryIn, where the
 * user's entry comes before the record's. The tests share no state and can run in any order.
 * Expected labels depend on the platform, and one test needs the bundled library to know ls.
 */
#include "CommandRecord.h"
#include "CoreError.h"
#include "LibraryState.h"
#include "Reference.h"
#include "Text.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Command names are ordered by Unicode scalar value, canonically equivalent names alike; the
    // quick comparison of composed names agrees with the byte keys.
    void namesOrderByCodePoint_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("expected"); // -1 left first, 0 equivalent, 1 right first
        // No case folding and no locale: Z is U+005A and a is U+0061, so Zed comes first.
        QTest::newRow("upper case first") << u"Zed"_s << u"awk"_s << -1;
        QTest::newRow("prefix first") << u"git"_s << u"git-lfs"_s << -1;
        // UTF-16 order would get this wrong. The emoji U+1F600 is stored as D83D DE00, and D83D is
        // below FF01, the full-width exclamation mark; by code point 1F600 is the larger, hence 1.
        QTest::newRow("beyond U+FFFF after U+E000..U+FFFF") << u"x😀"_s << u"x！"_s << 1;
        QTest::newRow("private use before beyond U+FFFF") << u""_s << u"𐀀"_s << -1;
        // The two can look alike in an editor and still differ in code points: e followed by
        // U+0301 composes to é, U+00E9.
        QTest::newRow("decomposed equals composed") << u"café"_s << u"café"_s << 0;
        // With é composed on both sides the next letters decide, and z is after a. Comparing the
        // raw spellings would stop at e against é and never reach them.
        QTest::newRow("decomposed ordered as composed") << u"éz"_s << u"éa"_s << 1;
    }
    void namesOrderByCodePoint() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, expected);
        // codePointLess gets names that are already composed, while nameSortKey below takes the
        // raw ones and has to even out the spellings itself.
        const QString a = Text::composedName(left);
        const QString b = Text::composedName(right);
        // Both directions are asked because less-than alone cannot show equivalence: for an
        // expected 0 each call must answer false.
        QCOMPARE(Text::codePointLess(a, b), expected < 0);
        QCOMPARE(Text::codePointLess(b, a), expected > 0);
        QCOMPARE(Text::nameSortKey(left) < Text::nameSortKey(right), expected < 0);
        QCOMPARE(Text::nameSortKey(left) == Text::nameSortKey(right), expected == 0);
    }

    void categoriesRoundTripTheirRawValues() {
        // The count is fixed, so adding a category means changing this number and the size of the
        // title set below.
        QCOMPARE(CommandCategories::allCases.size(), 10u);
        // Collects the titles to prove them distinct: two categories with one title would leave
        // fewer than ten entries.
        QSet<QString> titles;
        for (CommandCategory category : CommandCategories::allCases) {
            QCOMPARE(CommandCategories::fromRawValue(rawValue(category)), category);
            titles.insert(title(category));
            QVERIFY(!symbol(category).isEmpty());
        }
        QCOMPARE(titles.size(), 10);
        QCOMPARE(rawValue(CommandCategories::allCases.front()), u"files"_s);
        QCOMPARE(title(CommandCategory::shell), u"Shell 与环境"_s);
        // Raw values match exactly. Neither another case nor a leading blank is forgiven.
        QCOMPARE(CommandCategories::fromRawValue(u"Files"), std::nullopt);
        QCOMPARE(CommandCategories::fromRawValue(u" files"), std::nullopt);
    }

    void sourceLabel_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("builtin");
        QTest::addColumn<QString>("source");
        // The builtin label needs an empty path list. With a file, as in the /bin/echo row, the
        // path decides and the flag has no effect.
        QTest::newRow("builtin without file") << QStringList{} << true << u"Shell 内建"_s;
        QTest::newRow("no path, not builtin") << QStringList{} << false << u"其他"_s;
        QTest::newRow("builtin with a file") << QStringList{u"/bin/echo"_s} << true << u"系统命令"_s;
        QTest::newRow("opt homebrew") << QStringList{u"/opt/homebrew/bin/x"_s} << false << u"Homebrew / 本地"_s;
#if defined(Q_OS_LINUX)
        // /usr/local has a label of its own on Linux and shares the Homebrew one elsewhere, which
        // is why this row exists in both branches.
        QTest::newRow("usr local") << QStringList{u"/usr/local/bin/x"_s} << false << u"本地安装"_s;
        // This path is below /home as well, so the Homebrew test has to come before the one for
        // home folders.
        QTest::newRow("linuxbrew") << QStringList{u"/home/linuxbrew/.linuxbrew/bin/x"_s} << false
                                   << u"Homebrew / 本地"_s;
        QTest::newRow("snap") << QStringList{u"/snap/bin/x"_s} << false << u"Snap"_s;
        QTest::newRow("flatpak") << QStringList{u"/var/lib/flatpak/exports/bin/org.example.X"_s} << false
                                 << u"Flatpak"_s;
        QTest::newRow("nix store") << QStringList{u"/nix/var/nix/profiles/default/bin/x"_s} << false << u"Nix"_s;
        // Another order rule: the Nix profile is recognised before the /home prefix could make
        // this a user tool.
        QTest::newRow("nix profile in a home")
            << QStringList{u"/home/someone/.nix-profile/bin/x"_s} << false << u"Nix"_s;
        QTest::newRow("opt") << QStringList{u"/opt/tool/bin/x"_s} << false << u"第三方软件"_s;
        // Matching is case-sensitive. Homebrew with a capital is not the Homebrew prefix, so the
        // path falls through to the general /opt label.
        QTest::newRow("capital Homebrew under opt") << QStringList{u"/opt/Homebrew/x"_s} << false << u"第三方软件"_s;
#else
        QTest::newRow("usr local") << QStringList{u"/usr/local/bin/x"_s} << false << u"Homebrew / 本地"_s;
        // Without an /opt label on this platform the same path ends at the default one.
        QTest::newRow("capital Homebrew elsewhere") << QStringList{u"/opt/Homebrew/x"_s} << false << u"系统命令"_s;
#endif
        // Both home layouts are recognised on each platform, so this row and the next stand
        // outside the platform branches.
        QTest::newRow("mac home") << QStringList{u"/Users/someone/.local/bin/x"_s} << false << u"用户工具"_s;
        QTest::newRow("linux home") << QStringList{u"/home/someone/.cargo/bin/x"_s} << false << u"用户工具"_s;
        QTest::newRow("developer tools") << QStringList{u"/Applications/Xcode.app/Contents/Developer/usr/bin/x"_s}
                                         << false << u"开发工具"_s;
        QTest::newRow("xcode only") << QStringList{u"/Library/Xcode/x"_s} << false << u"开发工具"_s;
        QTest::newRow("system") << QStringList{u"/bin/ls"_s} << false << u"系统命令"_s;
        // The second path alone would give the local label, but /bin/x comes first and settles it.
        QTest::newRow("only the first path counts")
            << QStringList{u"/bin/x"_s, u"/usr/local/bin/x"_s} << false << u"系统命令"_s;
    }
    void sourceLabel() {
        QFETCH(QStringList, paths);
        QFETCH(bool, builtin);
        QFETCH(QString, source);
        CommandRecord record;
        record.paths = paths;
        record.isBuiltin = builtin;
        QCOMPARE(record.source(), source);
    }

    void ownHomeCountsAsUserTool() {
        CommandRecord record;
        // The real home folder may be outside /home and /Users, for example /root, so the label
        // cannot rest on those two prefixes alone.
        record.paths = {QDir::homePath() + u"/.local/bin/tool"_s};
        QCOMPARE(record.source(), u"用户工具"_s);
    }

    void constructorChoosesTheSummary() {
        // Expected values are read from the bundled library instead of being written out, so
        // rewording its entry for ls does not break this test.
        const auto known = Reference::purpose(u"ls"_s);
        QVERIFY2(known, "the bundled library describes ls");
        // A manual summary is supplied and loses to the library's text, yet the manual's path is
        // still kept on the record.
        const CommandRecord described = CommandRecord::make(u"ls"_s, {u"/bin/ls"_s}, u"list directory contents"_s,
                                                            u"/usr/share/man/man1/ls.1"_s, false);
        QCOMPARE(described.summary, known->summary);
        QCOMPARE(described.category, known->category);
        QCOMPARE(described.summarySource, u"内置中文释义"_s);
        QCOMPARE(described.manualPath, u"/usr/share/man/man1/ls.1"_s);

        // The library does not know this name, so the manual's line is used as it is, and the
        // category comes from its words: HTTP leads to network.
        const CommandRecord manual = CommandRecord::make(u"zz-unknown"_s, {}, u"an HTTP client"_s, {}, false);
        QCOMPARE(manual.summary, u"an HTTP client"_s);
        QCOMPARE(manual.summarySource, u"本地手册 · 原文"_s);
        QCOMPARE(manual.category, CommandCategory::network);

        // An empty string is still a manual summary and keeps the manual source. Just a missing
        // one, as in the next case, brings the placeholder.
        const CommandRecord emptyManual = CommandRecord::make(u"zz-unknown"_s, {}, QString(), {}, false);
        QCOMPARE(emptyManual.summary, QString());
        QCOMPARE(emptyManual.summarySource, u"本地手册 · 原文"_s);

        // With no text to go by, the category is found from the name, where zz-filesync contains
        // the word file.
        const CommandRecord none = CommandRecord::make(u"zz-filesync"_s, {}, std::nullopt, std::nullopt, true);
        QCOMPARE(none.summary, u"暂无说明，可在详情中补充一句话用途。"_s);
        QCOMPARE(none.summarySource, u"待补充说明"_s);
        QCOMPARE(none.category, CommandCategory::files); // from the name alone
        QVERIFY(none.isBuiltin);
        QCOMPARE(none.manualPath, std::nullopt);
    }

    void libraryWinsForPurposeAndCategory() {
        CommandRecord record = CommandRecord::make(u"zz-tool"_s, {}, u"summary text"_s, {}, false);
        LibraryState library;
        QCOMPARE(record.purposeIn(library), u"summary text"_s);
        // An empty note counts as no note, so the record's summary shows through.
        library.notes.insert(u"zz-tool"_s, QString());
        QCOMPARE(record.purposeIn(library), u"summary text"_s);
        // A note of blanks does count, and no trimming takes place here: the three blanks come
        // back unchanged.
        library.notes.insert(u"zz-tool"_s, u"   "_s);
        QCOMPARE(record.purposeIn(library), u"   "_s);
        library.notes.insert(u"zz-tool"_s, u" 我的说明 "_s);
        QCOMPARE(record.purposeIn(library), u" 我的说明 "_s);

        // The notes added above must not affect the category, which has its own map.
        QCOMPARE(record.categoryIn(library), record.category);
        library.categories.insert(u"zz-tool"_s, CommandCategory::media);
        QCOMPARE(record.categoryIn(library), CommandCategory::media);
    }

    void equalityAndHashCoverEveryField() {
        const CommandRecord a = CommandRecord::make(u"x"_s, {u"/a/x"_s, u"/b/x"_s}, {}, {}, false);
        CommandRecord b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // The same paths in another order make a different record, as the first path decides the
        // source label.
        b.paths = {u"/b/x"_s, u"/a/x"_s};
        QVERIFY(a != b);
        // Different hashes are not promised for unequal values in general; the check shows that
        // the order of the paths enters the hash.
        QVERIFY(qHash(a) != qHash(b));
        b = a;
        // A path that is present but empty differs from no path at all, and both equality and hash
        // must tell them apart.
        b.manualPath = QString();
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
    }

    void recordJsonRoundTrip() {
        const CommandRecord withPage = CommandRecord::make(u"tar"_s, {u"/usr/bin/tar"_s}, u"an archiver"_s,
                                                           u"/usr/share/man/man1/tar.1.gz"_s, false);
        const CommandRecord builtin = CommandRecord::make(u"cd"_s, {}, {}, {}, true);
        for (const CommandRecord& record : {withPage, builtin})
            QCOMPARE(fromJson<CommandRecord>(toJson(record)), record);
        // A missing page is written by leaving the key out, not as null.
        QVERIFY(!toJson(builtin).contains(u"manualPath"_s));

        // Reading is more lenient than writing: null means the same as a missing key, and unknown
        // keys are skipped.
        QJsonObject withNull = toJson(builtin);
        withNull.insert(u"manualPath"_s, QJsonValue::Null);
        withNull.insert(u"extra"_s, 1);
        QCOMPARE(fromJson<CommandRecord>(withNull), builtin);
    }

    void recordJsonIsStrict_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("replacement"); // undefined removes the key
        // These six keys are required. manualPath is not in the list because a record without it
        // is valid.
        for (const char* key : {"name", "paths", "summary", "category", "summarySource", "isBuiltin"})
            QTest::addRow("missing %s", key) << QString::fromLatin1(key) << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("unknown category") << u"category"_s << QJsonValue(u"Files"_s);
        QTest::newRow("number as name") << u"name"_s << QJsonValue(3);
        QTest::newRow("path not a string") << u"paths"_s << QJsonValue(QJsonArray{1});
        QTest::newRow("manualPath number") << u"manualPath"_s << QJsonValue(2);
        // No conversion between JSON types: the text "true" is not accepted as a boolean.
        QTest::newRow("builtin as text") << u"isBuiltin"_s << QJsonValue(u"true"_s);
    }
    void recordJsonIsStrict() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, replacement);
        // Starts from a valid object and spoils one key, so the failure can come from nothing
        // else.
        QJsonObject object = toJson(CommandRecord::make(u"tar"_s, {u"/usr/bin/tar"_s}, {}, {}, false));
        if (replacement.isUndefined())
            object.remove(key);
        else
            object.insert(key, replacement);
        // A successful read runs on into QFAIL. An exception of another type is not caught here
        // and so does not pass as a rejection.
        try {
            fromJson<CommandRecord>(object);
            QFAIL("read a broken record");
        } catch (const CoreError& error) {
            // The message has to name the key at fault, except for category, where any wording
            // will do.
            QVERIFY2(error.message().contains(key) || key == u"category"_s, qPrintable(error.message()));
        }
    }

    void groupOperations() {
        LibraryState library;
        const QUuid other = library.createGroup(u"其他"_s);
        // Blanks and the newline around the name are cut off, and the new group is added after the
        // existing one.
        const QUuid id = library.createGroup(u"  工具 \n"_s);
        QCOMPARE(library.groups.size(), 2);
        QCOMPARE(library.groups[1].name, u"工具"_s);

        // The first call adds the member and the second takes it out again.
        library.toggleMembership(u"git"_s, id);
        QCOMPARE(library.groups[1].members, QSet<QString>{u"git"_s});
        library.toggleMembership(u"git"_s, id);
        QVERIFY(library.groups[1].members.isEmpty());
        // Operations on an unknown id must neither throw nor change anything, so the whole library
        // is compared with this copy.
        const LibraryState before = library;
        library.toggleMembership(u"git"_s, QUuid::createUuid());
        library.renameGroup(QUuid::createUuid(), u"x"_s);
        library.deleteGroup(QUuid::createUuid());
        QCOMPARE(library, before);

        // A name that is empty after trimming is ignored and the old one stays, whereas the next
        // rename is trimmed and taken.
        library.renameGroup(id, u"   "_s);
        QCOMPARE(library.groups[1].name, u"工具"_s);
        library.renameGroup(id, u" 新名 "_s);
        QCOMPARE(library.groups[1].name, u"新名"_s);

        const QUuid third = library.createGroup(u"第三"_s);
        // Removes the middle one of three groups; the others keep their order, so the third moves
        // from index 2 to 1.
        library.deleteGroup(id);
        QCOMPARE(library.groups.size(), 2);
        QCOMPARE(library.groups[0].id, other);
        QCOMPARE(library.groups[1].id, third);
    }

    void libraryJson() {
        LibraryState library;
        const QUuid id = library.createGroup(u"网络排查"_s);
        library.toggleMembership(u"curl"_s, id);
        library.toggleMembership(u"ssh"_s, id);
        library.favorites = {u"git"_s};
        library.notes.insert(u"git"_s, u"版本管理"_s);
        library.categories.insert(u"jq"_s, CommandCategory::text);
        library.additionalDirectories = {u"/opt/tools/bin"_s, u"/srv/bin"_s};
        library.examples.insert(u"tar"_s, {{u"tar -czf backup.tar.gz notes/"_s, u"把笔记目录打包压缩"_s}});

        const QJsonObject object = toJson(library);
        QCOMPARE(object.value(u"examples"_s).toObject().value(u"tar"_s).toArray().size(), 1);
        // Ids are written in upper case without braces, unlike QUuid's own default, so the exact
        // text is compared.
        QCOMPARE(object.value(u"groups"_s).toArray().at(0).toObject().value(u"id"_s).toString(),
                 id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(object.value(u"categories"_s).toObject().value(u"jq"_s).toString(), u"text"_s);
        QCOMPARE(fromJson<LibraryState>(object), library);

        const QJsonObject empty = toJson(LibraryState());
        // Even an empty library writes these five keys. A new field that is written when empty
        // changes the count.
        QCOMPARE(empty.keys().size(), 5);
        QCOMPARE(fromJson<LibraryState>(empty), LibraryState());
        // No key is required: an object without any reads as an empty library.
        QCOMPARE(fromJson<LibraryState>(QJsonObject()), LibraryState());

        // Favorites are a set, so a, a, b becomes two entries. Null groups read as missing, and
        // the unknown key x is skipped.
        const LibraryState onlyFavorites = fromJson<LibraryState>(QJsonObject{
            {u"favorites"_s, QJsonArray{u"a"_s, u"a"_s, u"b"_s}}, {u"groups"_s, QJsonValue::Null}, {u"x"_s, 1}});
        QCOMPARE(onlyFavorites.favorites, (QSet<QString>{u"a"_s, u"b"_s}));
        QVERIFY(onlyFavorites.groups.isEmpty());
    }

    void libraryJsonRejectsBadValues_data() {
        QTest::addColumn<QByteArray>("json");
        // The entry for jq is valid, yet the single unknown category rejects the whole library
        // instead of being skipped.
        QTest::newRow("unknown category") << QByteArray(R"({"categories":{"jq":"text","x":"games"}})");
        QTest::newRow("favorites not an array") << QByteArray(R"({"favorites":"git"})");
        // The id is a proper UUID, so the missing members list is the one thing wrong here.
        QTest::newRow("group without members")
            << QByteArray(R"({"groups":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"a"}]})");
        QTest::newRow("group id not a uuid") << QByteArray(R"({"groups":[{"id":"nope","name":"a","members":[]}]})");
        QTest::newRow("note not a string") << QByteArray(R"({"notes":{"git":1}})");
        QTest::newRow("examples not a list") << QByteArray(R"({"examples":{"tar":"tar -tf a.tar"}})");
        QTest::newRow("example without its summary")
            << QByteArray(R"({"examples":{"tar":[{"line":"tar -tf a.tar"}]}})");
    }
    void libraryJsonRejectsBadValues() {
        QFETCH(QByteArray, json);
        // Rows must be well-formed JSON. A text that does not parse gives an empty object, which
        // reads as an empty library without throwing.
        QVERIFY_THROWS_EXCEPTION(CoreError, fromJson<LibraryState>(QJsonDocument::fromJson(json).object()));
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
