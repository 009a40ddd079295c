#include "CatalogCache.h"
#include "CatalogFile.h"
#include "CatalogPersistence.h"
#include "CoreError.h"
#include "DataFolderLock.h"
#include "LibraryFile.h"
#include "LibraryState.h"
#include "ScanResult.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <QDir>
#include <QJsonParseError>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One command without a path and one with a path and a manual page, non-ASCII texts, and one
// folder read beside one that failed. Every call builds equal content, so a test may change its
// own result and call again for the expected value.
ScanResult sampleScan() {
    ScanResult result;
    result.commands = {CommandRecord::make(u"cd"_s, {}, {}, {}, true),
                       CommandRecord::make(u"ls"_s, {u"/bin/ls"_s}, {}, u"/usr/share/man/man1/ls.1.gz"_s, false)};
    result.warnings = {u"无法读取目录：/x"_s};
    result.directoryCount = 2;
    result.elapsed = 1.5;
    // Midnight UTC on 1 January 2025 is 8,766 days or 757,382,400 seconds after the start of 2001,
    // the number that scanResultRoundTrip() looks for in the file. The explicit zone keeps it the
    // same on any machine.
    result.scannedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    result.coverage = {{u"/bin"_s, u"已扫描"_s, 1}, {u"/x"_s, u"无法读取"_s, 0}};
    return result;
}

// Bypasses the code under test, so that damaged content can be planted. WriteOnly truncates, so
// nothing of a longer previous file remains. A short write ends the whole run, since a test on
// half a fixture would prove nothing.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
}

// Permission bits of what the path leads to, links followed, or -1 when stat() fails, which equals
// no real mode. The mask drops the file type: 0100600 for a regular file gives 0600.
int modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// The message a failing call throws.
QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return u"(no failure)"_s;
}

} // namespace

class PersistenceTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the raw text of the file as well as the loaded values. A round trip alone would miss
    // a change of format made alike in writer and reader, which would still load its own files but
    // not older ones.
    void scanResultRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a/b/c/catalog.json"_s); // folders do not exist yet
        const ScanResult result = sampleScan();
        CatalogPersistence::save(result, path);

        const QByteArray bytes = fileBytes(path);
        QVERIFY(!bytes.contains('\n'));
        // The raw literal keeps its backslashes: slashes are expected in escaped form, which
        // QJsonDocument's own output does not have.
        QVERIFY(bytes.contains(R"("\/bin\/ls")"));
        QVERIFY(bytes.contains("\"scannedAt\":757382400"));

        const ScanResult loaded = CatalogPersistence::load<ScanResult>(path);
        QCOMPARE(loaded.commands, result.commands);
        QCOMPARE(loaded.warnings, result.warnings);
        QCOMPARE(loaded.directoryCount, 2);
        QCOMPARE(loaded.elapsed, 1.5);
        QCOMPARE(loaded.scannedAt, result.scannedAt);
        QCOMPARE(loaded.coverage.size(), 2);
        QCOMPARE(loaded.coverage[1].status, u"无法读取"_s);
    }

    void fractionalTimeSurvives() {
        QTemporaryDir dir;
        ScanResult result = sampleScan();
        // Stored as seconds since 2001, this is 1,765,000,123.456 - 978,307,200 = 786,692,923.456.
        // A double resolves about a ten-millionth of a second at that size, so the milliseconds
        // survive if reading rounds to the nearest; cutting off could lose one.
        result.scannedAt = QDateTime::fromMSecsSinceEpoch(1'765'000'123'456, QTimeZone::utc());
        CatalogPersistence::save(result, dir.filePath(u"catalog.json"_s));
        QCOMPARE(CatalogPersistence::load<ScanResult>(dir.filePath(u"catalog.json"_s)).scannedAt, result.scannedAt);
    }

    // The catalog's cache gives back every field of every record, and records share the texts they
    // have in common.
    void catalogCacheKeepsEveryField() {
        QTemporaryDir dir;
        ScanResult result = sampleScan();
        // Edge values in one record: an emoji, which takes two UTF-16 units, two paths, and a
        // manual summary that is present but empty. The later records have none at all, and the
        // cache has to keep the two cases apart.
        CommandRecord unusual = CommandRecord::make(u"😀-tool"_s, {u"/opt/a/😀-tool"_s, u"/usr/bin/😀-tool"_s},
                                                    u""_s, std::nullopt, false);
        unusual.summary = QString();
        result.commands.append(unusual);
        // A text longer than the part of the file read at a time.
        result.commands.append(
            CommandRecord::make(u"long-summary"_s, {u"/bin/long-summary"_s}, QString(300'000, u'x'), std::nullopt, false));
        // Has to stay the last command: the end of the test takes constLast() and expects a name
        // that begins with zz.
        result.commands.append(CommandRecord::make(u"zz"_s, {u"/bin/zz"_s}, std::nullopt, std::nullopt, false));
        result.scannedAt = QDateTime::fromMSecsSinceEpoch(1'765'000'123'456, QTimeZone::utc());
        const CatalogFile file(dir.path());
        file.save(result);

        // The cache is asked directly, since load() would fall back on catalog.json and hide a
        // loss.
        const std::optional<ScanResult> cached = file.loadCache();
        QVERIFY(cached);
        QCOMPARE(cached->commands, result.commands);
        QCOMPARE(cached->commands[2].manualSummary, std::optional(QString())); // empty, not absent
        QCOMPARE(cached->warnings, result.warnings);
        QCOMPARE(cached->directoryCount, result.directoryCount);
        QCOMPARE(cached->elapsed, result.elapsed);
        QCOMPARE(cached->scannedAt, result.scannedAt);
        QCOMPARE(cached->coverage.size(), result.coverage.size());
        QCOMPARE(cached->coverage[1].path, result.coverage[1].path);
        QCOMPARE(cached->coverage[1].status, result.coverage[1].status);
        QCOMPARE(cached->coverage[0].executableCount, result.coverage[0].executableCount);
        // Compares addresses, not characters: equal texts of two records must lie in the same
        // memory.
        QCOMPARE(cached->commands[1].summarySource.constData(), cached->commands[0].summarySource.constData());

        // The decoded texts share one block: each still ends with a null, as code that hands a
        // string's units to C functions expects, and a string that is changed, also the last one
        // left of its block, changes alone.
        for (const CommandRecord& record : cached->commands)
            QCOMPARE(QStringView(reinterpret_cast<const char16_t*>(record.name.utf16())).size(), record.name.size());
        // This copy shares memory with the record until append() detaches it. Written in place,
        // the longer text could run over a neighbouring text, so the second record's name is
        // checked too.
        QString shared = cached->commands[0].name;
        shared.append(u"-changed"_s);
        QCOMPARE(cached->commands[0].name, result.commands[0].name);
        QCOMPARE(cached->commands[1].name, result.commands[1].name);
        QString last;
        {
            const std::optional<ScanResult> again = file.loadCache();
            QVERIFY(again);
            last = again->commands.constLast().name;
        }
        last.append(u"-and-a-longer-tail-than-the-block-had-room-for"_s);
        QCOMPARE(last, u"zz-and-a-longer-tail-than-the-block-had-room-for"_s);
    }

    // catalog.json stays the catalog: a cache that is missing, damaged, of another format or older than
    // the file is not used, the load gives what the file holds, and the cache is made again from it.
    void staleOrDamagedCatalogCacheIsRebuilt_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("missing") << u"missing"_s << true;
        QTest::newRow("cut short") << u"cut short"_s << true;
        QTest::newRow("one byte changed") << u"one byte changed"_s << true;
        // The body is summed as it passes through the reader's buffer, which this one fills many times,
        // and as its texts are read past the buffer.
        QTest::newRow("one byte changed in a large cache") << u"one byte changed in a large cache"_s << true;
        // The texts are read past the buffer, straight into their block: the file ends among them.
        QTest::newRow("cut short among the texts of a large cache") << u"cut short among the texts of a large cache"_s
                                                                    << true;
        QTest::newRow("another format version") << u"another format version"_s << true;
        QTest::newRow("not a cache") << u"not a cache"_s << true;
        QTest::newRow("older than the catalog") << u"older than the catalog"_s << true;
        QTest::newRow("a folder in its place") << u"a folder in its place"_s << false;
    }
    void staleOrDamagedCatalogCacheIsRebuilt() {
        QFETCH(QString, change);
        QFETCH(bool, rebuilt);
        QTemporaryDir dir;
        const CatalogFile file(dir.path());
        ScanResult expected = sampleScan();
        const bool large = change.contains(u"large cache"_s);
        for (int i = 0; large && i < 10000; ++i) {
            const QString name = u"tool-%1"_s.arg(i, 5, 10, QChar(u'0'));
            expected.commands.append(CommandRecord::make(name, {u"/opt/tools/bin/"_s + name}, {}, {}, false));
        }
        file.save(expected);
        const QString cachePath = dir.filePath(CatalogCache::fileName);
        QVERIFY(QFileInfo(cachePath).isFile());
        QByteArray cache = fileBytes(cachePath);

        if (change == u"missing"_s) {
            QVERIFY(QFile::remove(cachePath));
        } else if (change == u"cut short"_s) {
            writeBytes(cachePath, cache.first(cache.size() / 2));
        } else if (change == u"one byte changed"_s) {
            cache[cache.size() - 20] = char(cache[cache.size() - 20] ^ 0x40);
            writeBytes(cachePath, cache);
        } else if (large) {
            // A text well past the first buffer: changed into another valid one, only the sum tells.
            const QString path = u"/opt/tools/bin/tool-06000"_s;
            const qsizetype at = cache.indexOf(QByteArray(reinterpret_cast<const char*>(path.utf16()), path.size() * 2));
            QVERIFY(at > 2 * 128 * 1024);
            if (change.startsWith(u"cut short"_s))
                cache.truncate(at);
            else
                cache[at + 2 * 24] = '1';
            writeBytes(cachePath, cache);
        } else if (change == u"another format version"_s) {
            cache[12] = char(cache[12] + 1);
            writeBytes(cachePath, cache);
        } else if (change == u"not a cache"_s) {
            writeBytes(cachePath, "{}");
        } else if (change == u"older than the catalog"_s) {
            // Another program replaced the catalog and left the cache of the one before.
            expected.commands.append(CommandRecord::make(u"tar"_s, {u"/bin/tar"_s}, {}, {}, false));
            CatalogPersistence::save(expected, file.path());
        } else if (change == u"a folder in its place"_s) {
            QVERIFY(QFile::remove(cachePath));
            QVERIFY(QDir(dir.path()).mkdir(CatalogCache::fileName));
        }
        QVERIFY(!file.loadCache());

        const std::optional<ScanResult> loaded = file.load();
        QVERIFY(loaded);
        QCOMPARE(loaded->commands, expected.commands);
        QCOMPARE(loaded->warnings, expected.warnings);
        QCOMPARE(loaded->scannedAt, expected.scannedAt);
        QCOMPARE(fileBytes(file.path()), Json::encode(toJson(expected))); // the file itself is untouched
        const std::optional<ScanResult> again = file.loadCache();
        QCOMPARE(again.has_value(), rebuilt);
        if (again)
            QCOMPARE(again->commands, expected.commands);
    }

    void catalogNeedsEveryKey_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"commands", "warnings", "directoryCount", "elapsed", "scannedAt", "coverage"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void catalogNeedsEveryKey() {
        QFETCH(QString, key);
        QJsonObject object = toJson(sampleScan());
        object.remove(key);
        // Brings the number of keys back to what it was, so a decoder that merely counted them
        // would be caught.
        object.insert(u"extra"_s, true);
        try {
            fromJson<ScanResult>(object);
            QFAIL("loaded a catalog without a required key");
        } catch (const CoreError& error) {
            QCOMPARE(error.message(), u"缺少键 “%1”。"_s.arg(key));
        }
    }

    void extraKeysAreIgnored() {
        QJsonObject object = toJson(sampleScan());
        object.insert(u"future"_s, QJsonArray{1, 2});
        QCOMPARE(fromJson<ScanResult>(object).commands.size(), 2);
    }

    void brokenFilesFail_data() {
        // Apart from the first two, the rows hold all six required top-level keys, so they fail
        // for the reason in their name and not for a missing key.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not json") << QByteArray("{\"commands\":[");
        QTest::newRow("array at top") << QByteArray("[]");
        QTest::newRow("coverage without count")
            << QByteArray(R"({"commands":[],"warnings":[],"directoryCount":0,"elapsed":0,"scannedAt":0,)"
                          R"("coverage":[{"path":"/bin","status":"x"}]})");
        QTest::newRow("fractional directory count") << QByteArray(
            R"({"commands":[],"warnings":[],"directoryCount":1.5,"elapsed":0,"scannedAt":0,"coverage":[]})");
        // Beyond any date: converting such a number to milliseconds overflows.
        for (const char* seconds : {"1e300", "-1e300", "3e11"}) {
            // 3e11 seconds is about 9,500 years, which would end after the year 11,500; the other
            // two go far beyond 64-bit numbers in both directions.
            QTest::addRow("scannedAt %s", seconds)
                << QByteArray(R"({"commands":[],"warnings":[],"directoryCount":0,"elapsed":0,"scannedAt":)") +
                       seconds + R"(,"coverage":[]})";
        }
    }
    void brokenFilesFail() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"catalog.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY_THROWS_EXCEPTION(CoreError, CatalogPersistence::load<ScanResult>(path));
    }

    void filesThatAreNotRegularAreRefused() {
        // A pipe without a writer would hold a reader that opened it for good. Should the loader wait,
        // a writer comes after a generous delay and the test fails.
        QTemporaryDir dir;
        const QString pipe = dir.filePath(u"library.json"_s);
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        LatePipeWriter writer(pipe);
        const QString pipeFailure = failureOf([&] { CatalogPersistence::load<LibraryState>(pipe); });
        QVERIFY(!writer.stopAndCheckReleased());
        QCOMPARE(pipeFailure, u"无法读取文件 “%1”：不是普通文件（例如管道、套接字或设备）。"_s.arg(pipe));

        QCOMPARE(failureOf([&] { CatalogPersistence::readAll(dir.path()); }),
                 u"无法读取文件 “%1”：这是一个文件夹，不是文件。"_s.arg(dir.path()));
    }

    void libraryFileHasASizeLimit() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"library.json"_s);
        // The largest library that loads, padded with an ignored key; one byte more is refused unread.
        const auto padded = [](qsizetype size) {
            // The head is 28 bytes and the end 2, so a size of 20,000,000 takes 19,999,970
            // fillers. The limit is in decimal megabytes and counts the whole file.
            const QByteArray head = "{\"favorites\":[\"git\"],\"pad\":\"";
            return head + QByteArray(size - head.size() - 2, 'x') + "\"}";
        };
        writeBytes(path, padded(20'000'000));
        QCOMPARE(CatalogPersistence::load<LibraryState>(path).favorites, QSet<QString>{u"git"_s});
        writeBytes(path, padded(20'000'001));
        QCOMPARE(failureOf([&] { CatalogPersistence::load<LibraryState>(path); }),
                 u"无法读取文件 “%1”：文件超过 20 MB。"_s.arg(path));

        // A library too large to load again is not written either: the previous file stays.
        CatalogPersistence::save(LibraryState(), path);
        const QByteArray before = fileBytes(path);
        LibraryState large;
        // Each x takes one byte, so the note alone is 20,000,000 bytes, and the keys and braces
        // around it carry the encoded text over the limit.
        large.notes.insert(u"git"_s, QString(20'000'000, u'x'));
        QCOMPARE(failureOf([&] { CatalogPersistence::save(large, path); }),
                 u"无法写入文件 “%1”：内容超过 20 MB。"_s.arg(path));
        QCOMPARE(fileBytes(path), before);
    }

    // Notes are personal: the data folder and its files are the user's alone.
    void savedFilesArePrivate() {
        QTemporaryDir dir;
        // Sets 0755. A new QTemporaryDir is 0700, which would hide whether a save had tightened
        // the existing folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
        const QString path = dir.filePath(u"share/Toolgrove/library.json"_s);
        CatalogPersistence::save(LibraryState(), path);
        CatalogPersistence::save(sampleScan(), dir.filePath(u"share/Toolgrove/catalog.json"_s));
        QCOMPARE(modeOf(dir.filePath(u"share"_s)), 0700);
        QCOMPARE(modeOf(dir.filePath(u"share/Toolgrove"_s)), 0700);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(dir.filePath(u"share/Toolgrove/catalog.json"_s)), 0600);
        QCOMPARE(modeOf(dir.path()), 0755); // an existing folder keeps its permissions

        // A file another program made readable to all becomes private at the next save.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        CatalogPersistence::save(LibraryState(), path);
        QCOMPARE(modeOf(path), 0600);
    }

    // Only the program's own temporary names count as leftovers: a user's backup beside the data files
    // is not one, whatever it is called.
    void leftoversOfInterruptedSavesAreRemoved() {
        QTemporaryDir dir;
        const auto temporary = [](const QString& name, const QString& random) {
            return CatalogPersistence::temporaryName(name, random);
        };
        const QStringList leftovers{temporary(u"catalog.json"_s, u"Ab12Cd"_s),
                                    temporary(u"library.json"_s, u"zzzzzz"_s)};
        // Near misses. The last three also come from temporaryName() and differ in one point each:
        // seven random characters instead of six, a data file that is not in the list passed
        // below, and a hyphen among the random characters.
        const QStringList kept{u"catalog.json"_s,
                               u"library.json"_s,
                               u"catalog.json.bak"_s,
                               u"catalog.json.Ab12Cd"_s,
                               u"library.json.backup"_s,
                               u"library.damaged.json"_s,
                               temporary(u"catalog.json"_s, u"Ab12Cd7"_s),
                               temporary(u"other.json"_s, u"Ab12Cd"_s),
                               temporary(u"library.json"_s, u"Ab-2Cd"_s)};
        for (const QString& name : leftovers + kept)
            writeBytes(dir.filePath(name), "{}");
        QVERIFY(QDir(dir.path()).mkdir(temporary(u"catalog.json"_s, u"FOLDER"_s)));

        CatalogPersistence::removeLeftovers(dir.path(), {u"catalog.json"_s, u"library.json"_s});
        QStringList expected = kept + QStringList{temporary(u"catalog.json"_s, u"FOLDER"_s)};
        expected.sort();
        // Temporary names begin with a dot, so without Hidden a leftover would go unnoticed. Both
        // lists are in name order before they are compared.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 expected);
    }

    // A save replaces a regular file only: what exists and is something else, also behind a link, is
    // refused and stays as it was.
    void savesRefuseWhatIsNotARegularFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a pipe") << u"pipe"_s << u"不是普通文件（例如管道、套接字或设备）"_s;
        QTest::newRow("a link to a pipe") << u"link to pipe"_s << u"不是普通文件（例如管道、套接字或设备）"_s;
        QTest::newRow("a link to a folder") << u"link to folder"_s << u"这是一个文件夹，不是文件"_s;
    }
    void savesRefuseWhatIsNotARegularFile() {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"catalog.json"_s);
        const QString pipe = dir.filePath(u"pipe"_s);
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
        if (target == u"pipe"_s)
            QVERIFY(QFile::rename(pipe, path));
        else
            QVERIFY(QFile::link(target == u"link to pipe"_s ? pipe : dir.filePath(u"folder"_s), path));
        const QFileInfo before(path);

        QCOMPARE(failureOf([&] { CatalogFile(dir.path()).save(sampleScan()); }),
                 u"无法写入文件 “%1”：%2。"_s.arg(path, reason));
        QCOMPARE(QFileInfo(path).isSymLink(), before.isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), before.symLinkTarget());
        QVERIFY(!QFileInfo(QFileInfo(path).canonicalFilePath()).isFile());
        QCOMPARE(QDir(dir.path()).entryList({u".toolgrove-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList()); // no temporary file either
    }

    // A destination the user names must be in a folder that exists: none is created for it.
    void destinationFolderMustExist() {
        QTemporaryDir dir;
        // Neither a nor a/b exists. The message names the direct parent a/b, while the last check
        // looks at a, the first folder that a recursive creation would have made.
        const QString path = dir.filePath(u"a/b/out.json"_s);
        QCOMPARE(failureOf([&] {
                     CatalogPersistence::writeAtomically(path, "{}", CatalogPersistence::Privacy::shared,
                                                         CatalogPersistence::Folder::mustExist);
                 }),
                 u"无法写入文件 “%1”：文件夹 “%2” 不存在。"_s.arg(path, dir.filePath(u"a/b"_s)));
        QVERIFY(!QFile::exists(dir.filePath(u"a"_s)));
    }

    // Both data files are refused before reading when they are larger than their limit.
    void dataFilesHaveSizeLimits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("library.json") << u"library.json"_s << qint64(20'000'000);
        QTest::newRow("catalog.json") << u"catalog.json"_s << qint64(100'000'000);
    }
    void dataFilesHaveSizeLimits() {
        QFETCH(QString, name);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(limit + 1)); // sparse: nothing is written
        file.close();
        // Each file is loaded through its own class, which applies its limit. No cache lies beside
        // catalog.json, so CatalogFile::load() has to turn to the oversized file.
        const QString failure = name == u"library.json"_s ? failureOf([&] { LibraryFile(dir.path()).load(); })
                                                          : failureOf([&] { CatalogFile(dir.path()).load(); });
        QCOMPARE(failure, u"无法读取文件 “%1”：文件超过 %2 MB。"_s.arg(path).arg(limit / 1'000'000));
    }

    // Decoding failures of the data files name the file, and a wrong value names its command.
    void dataFileFailuresNameTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"library.json"_s);
        writeBytes(path, R"({"notes":{"git":"版本管理","jq":7}})");
        QCOMPARE(failureOf([&] { LibraryFile(dir.path()).load(); }),
                 u"文件 “%1” 的内容无效：命令 “jq” 的条目有误：键 “notes” 的值类型不正确。"_s.arg(path));
        // An absent library is an empty optional here, even when its folder is missing too,
        // whereas CatalogPersistence::load() throws for a missing file.
        QVERIFY(!LibraryFile(dir.filePath(u"missing"_s)).load());
    }

    // The locked read-modify-write: a file that cannot be read stops a caller that has no copy of its
    // own, and is kept aside for one that has.
    void libraryUpdate() {
        QTemporaryDir dir;
        const LibraryFile file(dir.path());
        const auto addFavorite = [](const QString& name) {
            return [name](LibraryState& library) { library.favorites.insert(name); };
        };
        // No file exists yet, so the edit starts from an empty library. The returned stamp must
        // match the file just written, as it goes back into a later update() to tell whether the
        // caller's copy is current.
        LibraryFile::Snapshot saved = file.update(addFavorite(u"git"_s));
        QCOMPARE(saved.library.favorites, QSet<QString>{u"git"_s});
        QCOMPARE(saved.stamp, file.stamp());

        // Another program's save is taken in; the caller's copy is used while the file is its own.
        file.update(addFavorite(u"jq"_s));
        // saved still holds git alone, while the file has git and jq. Starting from the stale copy
        // would drop jq.
        saved = file.update(addFavorite(u"rg"_s), saved);
        QCOMPARE(saved.library.favorites, (QSet<QString>{u"git"_s, u"jq"_s, u"rg"_s}));

        const QByteArray damaged = "{ favorites";
        writeBytes(file.path(), damaged);
        QVERIFY(!failureOf([&] { file.update(addFavorite(u"ls"_s)); }).isEmpty());
        QCOMPARE(fileBytes(file.path()), damaged);
        // With a snapshot to fall back on, the edit is applied to its three favorites, giving
        // four. The unreadable bytes move to library.damaged.json and library.json is written
        // anew.
        saved = file.update(addFavorite(u"ls"_s), saved);
        QCOMPARE(saved.library.favorites, (QSet<QString>{u"git"_s, u"jq"_s, u"rg"_s, u"ls"_s}));
        QCOMPARE(fileBytes(dir.filePath(u"library.damaged.json"_s)), damaged);
        QCOMPARE(file.load(), saved.library);
    }

    // The data folder's lock: a second taker waits and then gives up with a message that names the
    // lock file; a holder that ends, however it ends, leaves no lock behind.
    void dataFolderLock() {
        QTemporaryDir dir;
        const QString lockFile = dir.filePath(DataFolderLock::fileName);
        {
            const DataFolderLock held(dir.path());
            QVERIFY(!DataFolderLock::tryTake(dir.path()));
            // A short wait is enough, as the holder above cannot let go while this same thread is
            // waiting.
            QCOMPARE(failureOf([&] { DataFolderLock(dir.path(), std::chrono::milliseconds(20)); }),
                     u"无法锁定数据文件 “%1”：另一个 Toolgrove 进程长时间占用数据文件，请稍后重试。"_s.arg(lockFile));
        }
        // The end of the scope freed the lock. What is taken here is a temporary, released when
        // the statement ends, so flock can have the lock next.
        QVERIFY(DataFolderLock::tryTake(dir.path()));

        const QString flock = QStandardPaths::findExecutable(u"flock"_s);
        if (flock.isEmpty())
            QSKIP("flock(1) is not installed");
        // flock(1) holds the lock while its command (which does not share it) waits for input; the
        // command ends with the input channel once the holder is killed.
        QProcess holder;
        // Without --close, cat would inherit the descriptor and keep the lock after flock itself
        // was killed.
        holder.start(flock, {u"--close"_s, lockFile, u"cat"_s});
        QVERIFY(holder.waitForStarted());
        // waitForStarted() says that the process runs, not that it has the lock, so this polls for
        // up to 10 seconds. A poll that succeeds releases the lock at once, and flock, which waits
        // by default, gets it afterwards.
        QVERIFY(QTest::qWaitFor([&] { return !DataFolderLock::tryTake(dir.path()); }, 10'000));
        // The holder gets no chance to unlock; the system drops the lock when its descriptor
        // closes. close() then ends the input that cat is waiting for.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        holder.close();
        QVERIFY(QTest::qWaitFor([&] { return DataFolderLock::tryTake(dir.path()).has_value(); }, 10'000));
    }

    // Every text a user can see names the reason in Chinese, never in the system's or Qt's English.
    void failuresAreDescribedInChinese_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected"); // %1: the path
        QTest::newRow("name too long") << u"long name"_s << u"无法写入文件 “%1”：文件名或路径过长。"_s;
        QTest::newRow("a folder where the file goes") << u"folder"_s << u"无法写入文件 “%1”：这是一个文件夹，不是文件。"_s;
        QTest::newRow("a file where a folder goes")
            << u"file in path"_s << u"无法创建文件夹 “%1”：路径中有一项不是文件夹。"_s;
        QTest::newRow("missing file") << u"missing"_s << u"无法读取文件 “%1”：文件或文件夹不存在。"_s;
        QTest::newRow("empty file") << u"empty"_s << u"数据为空，不是有效的 JSON。"_s;
    }
    void failuresAreDescribedInChinese() {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString path;
        std::function<void()> call;
        if (fault == u"long name"_s) {
            // 300 characters and the ending make 305 bytes, over the 255 that common Linux file
            // systems allow for a name.
            path = dir.filePath(QString(300, u'x') + u".json"_s);
            call = [&] { CatalogPersistence::save(LibraryState(), path); };
        } else if (fault == u"folder"_s) {
            path = dir.filePath(u"library.json"_s);
            QVERIFY(QDir().mkpath(path));
            call = [&] { CatalogPersistence::save(LibraryState(), path); };
        } else if (fault == u"file in path"_s) {
            writeBytes(dir.filePath(u"file"_s), "x");
            // The message must name the folder that cannot be made, so path stops there and only
            // the call adds the file name.
            path = dir.filePath(u"file/data"_s);
            call = [&] { CatalogPersistence::save(LibraryState(), path + u"/library.json"_s); };
        } else if (fault == u"missing"_s) {
            path = dir.filePath(u"library.json"_s);
            call = [&] { CatalogPersistence::load<LibraryState>(path); };
        } else {
            path = dir.filePath(u"library.json"_s);
            writeBytes(path, "\n");
            call = [&] { CatalogPersistence::load<LibraryState>(path); };
        }
        QCOMPARE(failureOf(call), expected.contains(u"%1"_s) ? expected.arg(path) : expected);
    }

    void parseErrorsAreDescribedInChinese_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unterminated object") << QByteArray("{\"a\": 1");
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("bad literal") << QByteArray("{\"a\": tru}");
        QTest::newRow("unterminated string") << QByteArray("{\"a\": \"x");
        QTest::newRow("garbage at the end") << QByteArray("{} x");
        QTest::newRow("bad UTF-8") << QByteArray("{\"a\": \"\xff\"}");
    }
    void parseErrorsAreDescribedInChinese() {
        QFETCH(QByteArray, bytes);
        QJsonParseError qtError;
        // Qt's parser is the reference: the message must give the same byte offset but not Qt's
        // English text. Requiring an error from Qt also guards against a row that is valid JSON.
        QJsonDocument::fromJson(bytes, &qtError);
        QVERIFY(qtError.error != QJsonParseError::NoError);
        const QString message = failureOf([&] { Json::parseObject(bytes); });
        QVERIFY2(message.startsWith(u"数据不是有效的 JSON（第 %1 字节附近："_s.arg(qtError.offset)), qPrintable(message));
        QVERIFY2(!message.contains(qtError.errorString()), qPrintable(message));
    }

    void missingFileFails() {
        QTemporaryDir dir;
        try {
            CatalogPersistence::load<LibraryState>(dir.filePath(u"library.json"_s));
            QFAIL("loaded a missing file");
        } catch (const CoreError& error) {
            QVERIFY(error.message().startsWith(u"无法读取文件"_s));
        }
    }

    void emptyLibraryRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"library.json"_s);
        CatalogPersistence::save(LibraryState(), path);
        QCOMPARE(CatalogPersistence::load<LibraryState>(path), LibraryState());
        const QJsonObject written = QJsonDocument::fromJson(fileBytes(path)).object();
        // An empty library still writes its five keys; none is left out for having nothing in it.
        QCOMPARE(written.size(), 5);
    }

    // A failed save reports a Chinese description and leaves the previous file byte for byte.
    void failedSavesKeepThePreviousFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("not finite") << u"nan"_s;
        QTest::newRow("infinite") << u"inf"_s;
        QTest::newRow("folder cannot be created") << u"blocked-folder"_s;
        QTest::newRow("read-only folder") << u"read-only"_s;
    }
    void failedSavesKeepThePreviousFile() {
        QFETCH(QString, fault);
        // Permission bits do not stop the superuser, so the save would succeed and the test would
        // fail for the wrong reason.
        if (fault == u"read-only"_s && ::geteuid() == 0)
            QSKIP("the superuser may write into read-only folders");
        QTemporaryDir dir;
        QString path = dir.filePath(u"data/catalog.json"_s);
        CatalogPersistence::save(sampleScan(), path);
        const QByteArray before = fileBytes(path);

        ScanResult result = sampleScan();
        result.warnings.append(u"new"_s);
        // JSON has no form for NaN or infinity, so the save must refuse such a value before it
        // replaces the file.
        if (fault == u"nan"_s)
            result.elapsed = std::numeric_limits<double>::quiet_NaN();
        if (fault == u"inf"_s)
            result.elapsed = std::numeric_limits<double>::infinity();
        if (fault == u"blocked-folder"_s)
            path = dir.filePath(u"data/catalog.json/inner/catalog.json"_s); // a file stands where a folder must
        if (fault == u"read-only"_s)
            QVERIFY(QFile::setPermissions(dir.filePath(u"data"_s), QFile::ReadOwner | QFile::ExeOwner));

        try {
            CatalogPersistence::save(result, path);
            QFAIL("the save succeeded");
        } catch (const CoreError& error) {
            QVERIFY(!error.message().isEmpty());
            QVERIFY2(!error.message().contains(u"error"_s, Qt::CaseInsensitive), qPrintable(error.message()));
        }
        // Write permission is needed again at the end, as QTemporaryDir could not delete the
        // contents of a read-only folder.
        QFile::setPermissions(dir.filePath(u"data"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(fileBytes(dir.filePath(u"data/catalog.json"_s)), before);
        // Hidden files count too, so a temporary file left by the failed save would make it two.
        QCOMPARE(QDir(dir.filePath(u"data"_s)).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

// No test here opens a window, so a QCoreApplication is enough and no display is needed. The moc
// file is included because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(PersistenceTest)
#include "tst_persistence.moc"
