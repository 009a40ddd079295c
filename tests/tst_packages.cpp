/*
 * Checks how a LibraryState travels through the JSON description package: exportDescriptions turns
 * notes, category overrides and examples into bytes, and importDescriptions merges such bytes into
 * a state or throws. Small builders supply packages and a sample library, and the tests feed one
 * call's output to the other or hand the import deliberately bad input. Three rules run through
 * them: an export holds what an import accepts, an import never deletes what the package leaves
 * out, and a refused import leaves the library exactly as it was. The tests share no state, so
 * their order does not matter.
 */
#include "CoreError.h"
#include "DescriptionPackage.h"
#include "LibraryState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Lets the data tables carry a whole LibraryState as a column for QFETCH. The macro has to stand
// at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(LibraryState)

namespace {

// The version is a QJsonValue defaulting to 1, the version the import accepts, so a test names it
// just when it wants a refusal. The commands go in unchecked, which lets callers build invalid
// packages too.
QByteArray package(const QJsonObject& commands, const QJsonValue& version = 1) {
    return QJsonDocument(QJsonObject{{u"version"_s, version}, {u"commands"_s, commands}}).toJson();
}

QJsonObject entry(const QString& summary) {
    return QJsonObject{{u"summary"_s, summary}};
}

// Valid JSON of exactly `size` bytes: a package whose padding lives in an ignored key.
QByteArray paddedPackage(qsizetype size) {
    // Head and tail take 34 and 2 bytes, so a request for 5,000,000 gets 4,999,964 filler bytes.
    // The size must be at least 36, or the filler length would go negative.
    const QByteArray head = R"({"version":1,"commands":{},"pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Covers the three shapes of an entry: git has both a note and a category, ls a note alone, jq a
// category alone. The group's id is fixed so that two calls compare equal, which the tests rely on
// when they check a library against a fresh sample.
LibraryState sampleLibrary() {
    LibraryState library;
    library.groups = {CommandGroup{QUuid(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s), u"组"_s, {u"git"_s}}};
    library.favorites = {u"git"_s};
    library.notes = {{u"git"_s, u"版本管理"_s}, {u"ls"_s, u"列目录"_s}};
    library.categories = {{u"jq"_s, CommandCategory::text}, {u"git"_s, CommandCategory::development}};
    library.additionalDirectories = {u"/opt/bin"_s};
    return library;
}

} // namespace

// QTest runs the private slots as tests. A slot ending in _data is not a test itself: it fills the
// rows for the slot of the same name, which then runs once per row.
class PackagesTest : public QObject {
    Q_OBJECT

private slots:
    void exportWritesNotesAndOverrides() {
        const DescriptionExport exported = sampleLibrary().exportDescriptions();
        QCOMPARE(exported.notice(), QString());
        const QByteArray& bytes = exported.bytes;
        QVERIFY(bytes.contains('\n'));                                         // indented
        QVERIFY(bytes.indexOf("\"commands\"") < bytes.indexOf("\"version\"")); // keys sorted
        const QJsonObject commands = QJsonDocument::fromJson(bytes).object().value(u"commands"_s).toObject();
        // The exported names are the union of those with a note and those with a category.
        // Favourites, groups and directories add nothing.
        QCOMPARE(commands.keys(), (QStringList{u"git"_s, u"jq"_s, u"ls"_s}));
        // Comparing whole objects also proves that an absent note or category is left out, not
        // written as an empty value.
        QCOMPARE(commands.value(u"jq"_s).toObject(), (QJsonObject{{u"category"_s, u"text"_s}}));
        QCOMPARE(commands.value(u"ls"_s).toObject(), (QJsonObject{{u"summary"_s, u"列目录"_s}}));
        QCOMPARE(commands.value(u"git"_s).toObject().size(), 2);

        // Even an empty library writes both top-level keys, since the import refuses a package
        // that lacks either.
        const QJsonObject empty = QJsonDocument::fromJson(LibraryState().exportDescriptions().bytes).object();
        QCOMPARE(empty, (QJsonObject{{u"version"_s, 1}, {u"commands"_s, QJsonObject()}}));
    }

    void exportThenImportChangesNothing() {
        LibraryState library = sampleLibrary();
        // The name ends up as "a-b-not-a-name", which is valid. The slash and the trailing space
        // are in the note, so the round trip fails if escaping is not undone or the text is
        // trimmed.
        library.notes.insert(u"a/b-not-a-name"_s.replace(u'/', u'-'), u"注意 / 斜线 "_s);
        const LibraryState before = library;
        library.importDescriptions(library.exportDescriptions().bytes);
        QCOMPARE(library, before);
        // Importing a package with no commands must not be taken as a wish to clear the library.
        library.importDescriptions(LibraryState().exportDescriptions().bytes);
        QCOMPARE(library, before);
    }

    // What the import would refuse stays out of the export, and the user is told how much and why:
    // one such entry would make the whole exported file useless.
    void exportLeavesOutWhatTheImportRefuses_data() {
        QTest::addColumn<LibraryState>("library");
        QTest::addColumn<QStringList>("keptNotes");
        QTest::addColumn<QStringList>("keptCategories");
        QTest::addColumn<QString>("notice");

        // One character over the limit of 2,000.
        const QString tooLong = u"长"_s.repeated(2001);
        LibraryState longNote;
        longNote.notes = {{u"ls"_s, tooLong}, {u"git"_s, u"版本管理"_s}, {u"jq"_s, tooLong}};
        longNote.categories = {{u"ls"_s, CommandCategory::files}};
        // The notes of ls and jq are dropped, hence the count of 2. The ls override survives
        // because a bad note does not condemn the rest of its entry.
        QTest::newRow("notes over 2,000 characters; an override still goes")
            << longNote << QStringList{u"git"_s} << QStringList{u"ls"_s}
            << u"2 条说明超过 2,000 字，未导出。"_s;

        LibraryState badNames;
        // Four of these five names are refused: line feed, slash, empty, and 256 characters. A
        // carriage return is allowed.
        badNames.notes = {{u"a\nb"_s, u"换行"_s}, {u"bin/ls"_s, u"斜线"_s}, {QString(), u"空名"_s},
                          {QString(256, u'x'), u"过长"_s}, {u"a\rb"_s, u"回车可以导入"_s}};
        // This name has a category and no note, yet it counts in the notice: four refused notes
        // plus this one make the 5 expected below.
        badNames.categories = {{u"c\nd"_s, CommandCategory::text}};
        QTest::newRow("names the import refuses")
            << badNames << QStringList{u"a\rb"_s} << QStringList()
            << u"5 条说明的命令名无法导入（为空、含有 “/” 或换行，或超过 255 个字），未导出。"_s;

        LibraryState both = longNote;
        both.notes.insert(u"x/y"_s, u"斜线"_s);
        LibraryState tooManyExamples;
        tooManyExamples.notes = {{u"tar"_s, u"打包"_s}};
        // Six examples are one more than a command may have. The list must be dropped as a whole:
        // if it were cut to five, the comparison with the source list in the test would fail.
        for (int i = 0; i < 6; ++i)
            tooManyExamples.examples[u"tar"_s].append({u"tar -tf %1.tar"_s.arg(i), u"列出归档内容"_s});
        tooManyExamples.examples.insert(u"ls"_s, {{u"ls -l"_s, QString()}});
        tooManyExamples.examples.insert(u"git"_s, {{u"git status"_s, u"查看改动"_s}});
        QTest::newRow("examples the import refuses; the note still goes")
            << tooManyExamples << QStringList{u"tar"_s} << QStringList()
            << u"2 个命令的示例不合导入要求（多于 5 条，或有空白、换行或超过 2,000 字的），未导出。"_s;

        // Each reason keeps its own count, and the name reason comes before the length reason in
        // one sentence joined by a semicolon.
        QTest::newRow("both reasons")
            << both << QStringList{u"git"_s} << QStringList{u"ls"_s}
            << u"1 条说明的命令名无法导入（为空、含有 “/” 或换行，或超过 255 个字），未导出；"
               u"2 条说明超过 2,000 字，未导出。"_s;
    }
    void exportLeavesOutWhatTheImportRefuses() {
        QFETCH(LibraryState, library);
        QFETCH(QStringList, keptNotes);
        QFETCH(QStringList, keptCategories);
        QFETCH(QString, notice);
        const DescriptionExport exported = library.exportDescriptions();
        QCOMPARE(exported.notice(), notice);

        LibraryState imported;
        imported.importDescriptions(exported.bytes); // throws if anything refused slipped through
        // Sorted so that the result does not depend on the order in which the container gives its
        // keys; the expected lists in the rows are written in sorted order.
        QStringList notes = imported.notes.keys();
        notes.sort();
        QStringList categories = imported.categories.keys();
        categories.sort();
        QCOMPARE(notes, keptNotes);
        QCOMPARE(categories, keptCategories);
        for (const QString& name : keptNotes)
            QCOMPARE(imported.notes.value(name), library.notes.value(name));
        for (auto it = imported.examples.cbegin(); it != imported.examples.cend(); ++it)
            QCOMPARE(it.value(), library.examples.value(it.key()));
    }

    void exportStaysWithinTheSizeLimit() {
        // 1,600 notes of 1,500 to 2,000 slashes: 2.8 MB of text, 5.6 MB once every slash is written
        // as "\/".
        LibraryState library;
        // The lengths run from 1,500 to 1,999, below the 2,000 limit, so no note is refused for
        // its own length and the total size is the sole reason for dropping any.
        for (int i = 0; i < 1'600; ++i)
            library.notes.insert(u"tool%1"_s.arg(i), u"/"_s.repeated(1'500 + i % 500));
        library.categories.insert(u"jq"_s, CommandCategory::text);
        const DescriptionExport exported = library.exportDescriptions();
        QVERIFY(exported.bytes.size() <= DescriptionPackage::maxBytes);
        QVERIFY(exported.overSize > 0);
        QCOMPARE(exported.notice(), u"为使说明库不超过 5 MB，另有 %1 条说明未导出。"_s.arg(exported.overSize));

        LibraryState imported;
        imported.importDescriptions(exported.bytes);
        // 1,600 notes and one override make 1,601 entries. Whatever did not arrive must be counted
        // in overSize, so nothing vanishes silently.
        QCOMPARE(imported.notes.size() + imported.categories.size() + exported.overSize, 1'601);
        for (auto it = imported.notes.cbegin(); it != imported.notes.cend(); ++it)
            QCOMPARE(it.value(), library.notes.value(it.key()));
        // The largest notes went first: every kept note is at most as long as every dropped one.
        qsizetype longestKept = 0;
        for (const QString& note : std::as_const(imported.notes))
            longestKept = std::max(longestKept, note.size());
        for (auto it = library.notes.cbegin(); it != library.notes.cend(); ++it) {
            // Equal lengths are allowed because each length occurs three or four times here, and
            // the cut may fall between notes of the same length.
            if (!imported.notes.contains(it.key()))
                QVERIFY(it.value().size() >= longestKept);
        }
    }

    // The user's own examples go out with the package and come back whole; a package without them
    // (one from an earlier version) leaves them as they are.
    void examplesTravelWithThePackage() {
        LibraryState library = sampleLibrary();
        const QList<Reference::Example> tar{{u"tar -czf backup.tar.gz notes/"_s, u"把笔记目录打包压缩"_s},
                                            {u"tar -xzf backup.tar.gz -C restore/"_s, u"解开到恢复目录"_s}};
        library.examples.insert(u"tar"_s, tar);
        const QByteArray bytes = library.exportDescriptions().bytes;
        const QJsonObject exported =
            QJsonDocument::fromJson(bytes).object().value(u"commands"_s).toObject().value(u"tar"_s).toObject();
        QCOMPARE(exported.keys(), QStringList{u"examples"_s}); // a name with examples alone is exported too
        // Looking at the second example checks the order of the list as well as the key names.
        QCOMPARE(exported.value(u"examples"_s).toArray().at(1).toObject(),
                 (QJsonObject{{u"line"_s, tar[1].line}, {u"summary"_s, tar[1].summary}}));

        LibraryState other;
        other.importDescriptions(bytes);
        QCOMPARE(other.examples.value(u"tar"_s), tar);
        QCOMPARE(other.notes, library.notes);

        // Named again, the command's examples are replaced; an empty list or no key keeps them.
        other.importDescriptions(package(QJsonObject{
            {u"tar"_s, QJsonObject{{u"examples"_s, QJsonArray{QJsonObject{{u"line"_s, u"tar -tf a.tar"_s},
                                                                          {u"summary"_s, u"列出归档内容"_s}}}}}},
            {u"git"_s, QJsonObject{{u"summary"_s, u"新说明"_s}, {u"examples"_s, QJsonArray()}}},
        }));
        // Replaced, not appended: the two earlier examples give way to the single new one.
        QCOMPARE(other.examples.value(u"tar"_s), (QList<Reference::Example>{{u"tar -tf a.tar"_s, u"列出归档内容"_s}}));
        // Gives git an example of its own first, so that the empty list in the next package has
        // something it could wrongly erase.
        other.examples.insert(u"git"_s, {{u"git status"_s, u"查看改动"_s}});
        other.importDescriptions(package(
            QJsonObject{{u"git"_s, QJsonObject{{u"examples"_s, QJsonArray()}}}, {u"ls"_s, entry(u"列目录"_s)}}));
        QCOMPARE(other.examples.value(u"git"_s).size(), 1);
    }

    void importMergesWithoutDeleting() {
        LibraryState library = sampleLibrary();
        library.importDescriptions(package(QJsonObject{
            {u"jq"_s, QJsonObject{{u"category"_s, u"files"_s}}},      // override replaced, no note added
            {u"git"_s, QJsonObject{{u"summary"_s, u"   "_s}}},        // blank keeps the note
            {u"ls"_s, QJsonObject{{u"summary"_s, QJsonValue::Null}}}, // null is absent
            {u"new"_s, entry(u"新的说明 "_s)},                        // untrimmed
        }));
        QCOMPARE(library.categories.value(u"jq"_s), CommandCategory::files);
        QVERIFY(!library.notes.contains(u"jq"_s));
        QCOMPARE(library.notes.value(u"git"_s), u"版本管理"_s);
        QCOMPARE(library.notes.value(u"ls"_s), u"列目录"_s);
        QCOMPARE(library.notes.value(u"new"_s), u"新的说明 "_s);
        // The git entry above has no category key, so the override already there stays.
        QCOMPARE(library.categories.value(u"git"_s), CommandCategory::development);
        QCOMPARE(library.favorites, sampleLibrary().favorites);
        QCOMPARE(library.groups, sampleLibrary().groups);
        QCOMPARE(library.additionalDirectories, sampleLibrary().additionalDirectories);
    }

    // A character here is what a reader sees as one, not a UTF-16 unit or a code point. An emoji
    // takes two units, so 255 of them are 510 units and still pass; a flag is two code points and
    // four units, so 2,000 flags are 8,000 units and pass as well.
    void limitsAreCountedInCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("name of 255") << QString(255, u'a') << u"x"_s << true;
        QTest::newRow("name of 256") << QString(256, u'a') << u"x"_s << false;
        QTest::newRow("name of 255 emoji") << u"😀"_s.repeated(255) << u"x"_s << true;
        QTest::newRow("summary of 2000 Chinese") << u"x"_s << u"中"_s.repeated(2000) << true;
        QTest::newRow("summary of 2001 Chinese") << u"x"_s << u"中"_s.repeated(2001) << false;
        QTest::newRow("summary of 2000 flags") << u"x"_s << u"🇨🇳"_s.repeated(2000) << true;
        QTest::newRow("blank summary") << u"x"_s << u"   "_s << true;
        QTest::newRow("empty name") << QString() << u"x"_s << false;
        QTest::newRow("slash in name") << u"/usr/bin/ls"_s << u"x"_s << false;
        QTest::newRow("line feed in name") << u"a\nb"_s << u"x"_s << false;
        QTest::newRow("untrimmed name") << u" ls "_s << u"x"_s << true;
    }
    void limitsAreCountedInCharacters() {
        QFETCH(QString, name);
        QFETCH(QString, summary);
        QFETCH(bool, accepted);
        LibraryState library = sampleLibrary();
        const QByteArray bytes = package(QJsonObject{{name, entry(summary)}});
        if (accepted) {
            library.importDescriptions(bytes);
            // A blank summary is accepted but stores no note, so the second half covers that row.
            // For " ls " the lookup shows that the name is kept with its spaces.
            QVERIFY(library.notes.contains(name) || summary.trimmed().isEmpty());
            return;
        }
        try {
            library.importDescriptions(bytes);
            QFAIL("an invalid entry was accepted");
        } catch (const DescriptionError& error) {
            // Bad names and overlong summaries share this one message.
            QCOMPARE(error.message(), u"说明库包含无效命令名或超过 2,000 字的说明。"_s);
        }
        QCOMPARE(library, sampleLibrary());
    }

    void refusedPackages_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // empty: the decoder's own error, not a DescriptionError
        QTest::newRow("5,000,001 bytes") << paddedPackage(5'000'001) << u"说明库不能超过 5 MB。"_s;
        QTest::newRow("version 2") << package({}, 2) << u"不支持此说明库版本。"_s;
        QTest::newRow("version 0") << package({}, 0) << u"不支持此说明库版本。"_s;
        QTest::newRow("no version") << QByteArray(R"({"commands":{}})") << QString();
        QTest::newRow("no commands") << QByteArray(R"({"version":1})") << QString();
        // A version of the wrong type fails while decoding, before its value can be compared, so
        // this row expects no version message.
        QTest::newRow("version as text") << QByteArray(R"({"version":"1","commands":{}})") << QString();
        // Category names are case-sensitive: "files" is accepted in other tests, "Files" is not.
        QTest::newRow("unknown category")
            << package(QJsonObject{{u"x"_s, QJsonObject{{u"category"_s, u"Files"_s}}}}) << QString();
        QTest::newRow("summary not text")
            << package(QJsonObject{{u"x"_s, QJsonObject{{u"summary"_s, 5}}}}) << QString();
        QTest::newRow("malformed") << QByteArray("{\"version\":1,") << QString();

        const QString badExamples =
            u"说明库包含无效的示例：每个命令最多 5 条，每条都要有一行命令和一句说明，且各不超过 2,000 字。"_s;
        // The summary is valid, so the examples are the only possible cause of a refusal.
        const auto withExamples = [](const QJsonArray& examples) {
            return package(QJsonObject{{u"tar"_s, QJsonObject{{u"summary"_s, u"打包"_s}, {u"examples"_s, examples}}}});
        };
        const auto example = [](const QString& line, const QString& summary) {
            return QJsonObject{{u"line"_s, line}, {u"summary"_s, summary}};
        };
        QJsonArray six;
        for (int i = 0; i < 6; ++i)
            six.append(example(u"tar -tf %1.tar"_s.arg(i), u"列出归档内容"_s));
        QTest::newRow("six examples") << withExamples(six) << badExamples;
        QTest::newRow("blank example line") << withExamples({example(u"  "_s, u"什么也不做"_s)}) << badExamples;
        QTest::newRow("example line of two lines")
            << withExamples({example(u"tar -tf a.tar\ntar -xf a.tar"_s, u"列出归档内容"_s)}) << badExamples;
        // The summary key is present but empty, which breaks a package rule and gives the examples
        // message. Leaving the key out, as in the last row, is a decoding error instead.
        QTest::newRow("example without a summary")
            << withExamples({example(u"tar -tf a.tar"_s, QString())}) << badExamples;
        // "tar " is 4 characters, so with 1,997 more the line has 2,001.
        QTest::newRow("example line over 2,000 characters")
            << withExamples({example(u"tar "_s + u"x"_s.repeated(1997), u"很长"_s)}) << badExamples;
        QTest::newRow("examples not a list")
            << package(QJsonObject{{u"tar"_s, QJsonObject{{u"examples"_s, u"tar -tf a.tar"_s}}}}) << QString();
        QTest::newRow("example missing its summary key")
            << withExamples({QJsonObject{{u"line"_s, u"tar -tf a.tar"_s}}}) << QString();
    }
    void refusedPackages() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        LibraryState library = sampleLibrary();
        try {
            library.importDescriptions(bytes);
            QFAIL("the package was accepted");
        } catch (const DescriptionError& error) {
            // Handlers are tried in order, so a DescriptionError is caught here and its exact text
            // compared. The CoreError handler below passes just the rows that expect no message.
            QCOMPARE(error.message(), message);
        } catch (const CoreError& error) {
            QVERIFY2(message.isEmpty(), qPrintable(error.message()));
        }
        QCOMPARE(library, sampleLibrary());
    }

    // Together with the 5,000,001-byte row this fixes the boundary on both sides. The unknown
    // "pad" key is ignored, so the library stays empty.
    void sizeLimitIsInclusive() {
        LibraryState library;
        library.importDescriptions(paddedPackage(5'000'000));
        QCOMPARE(library, LibraryState());
    }

    void oneBadEntryAmongAThousandChangesNothing() {
        QJsonObject commands;
        for (int i = 0; i < 1000; ++i)
            commands.insert(u"tool%1"_s.arg(i), QJsonObject{{u"summary"_s, u"说明"_s}, {u"category"_s, u"files"_s}});
        // Overwrites the valid tool500, so there are still 1,000 entries, with good ones on both
        // sides of the bad one. An import that stored entries as it read them would leave some
        // behind and fail the final comparison.
        commands.insert(u"tool500"_s, entry(u"长"_s.repeated(2001)));
        LibraryState library = sampleLibrary();
        QVERIFY_THROWS_EXCEPTION(DescriptionError, library.importDescriptions(package(commands)));
        QCOMPARE(library, sampleLibrary());
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(PackagesTest)
#include "tst_packages.moc"
