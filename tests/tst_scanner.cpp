/*
 * Runs CommandScanner against real files, links, pipes and permission bits laid out in a temporary
 * folder, and compares the returned ScanResult with exact lists. init() renews the folder before
 * every row, the small helpers fill it, and scan() forwards directories, limits, callback, stop
 * token and manual roots. names(), coverage() and find() then reduce the result to comparable
 * values, order included. Directory discovery is tested apart from scanning, with search path,
 * files and home folder passed in, so the machine's own settings do not matter.
 */
#include "CommandScanner.h"
#include "Reference.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

using Files = QMap<QString, QByteArray>;
using Coverage = QList<std::pair<QString, qint64>>; // status and executable count, in order

namespace {

// The entry limit lies far above the 2,050 files of the largest scanned fixture, so such scans end
// because the directories do.
const ScanLimits generous{50'000, 60};

QStringList names(const ScanResult& result) {
    QStringList list;
    for (const CommandRecord& record : result.commands)
        list.append(record.name);
    return list;
}

// Points into result.commands, so the result must outlive the pointer. Null when no record has
// exactly that name; callers that dereference at once rely on the command being there.
const CommandRecord* find(const ScanResult& result, const QString& name) {
    for (const CommandRecord& record : result.commands) {
        if (record.name == name)
            return &record;
    }
    return nullptr;
}

Coverage coverage(const ScanResult& result) {
    Coverage list;
    for (const DirectoryCoverage& entry : result.coverage)
        list.append({entry.status, entry.executableCount});
    return list;
}

// The superuser passes checks that stop an ordinary user, so executePermission chooses its
// expected column by this and permissionProblems skips itself.
bool runningAsRoot() {
    return ::geteuid() == 0;
}

} // namespace

// A slot named with _data supplies the rows for the slot of the same name. QFETCH finds a column
// by its name and type, so both must be changed together.
class ScannerTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_temp; // a fresh folder for every test function and row

    QString path(const QString& relative) const { return m_temp->filePath(relative); }

    // Sets the mode last with chmod, which the umask does not reduce, unlike the mode of a newly
    // created file. By default even an empty file counts as a command. A failure aborts the run
    // through qFatal, because QVERIFY returns without a value and cannot be used here.
    QString file(const QString& relative, mode_t mode = 0755, const QByteArray& bytes = {}) {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile out(full);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        out.close();
        ::chmod(QFile::encodeName(full).constData(), mode);
        return full;
    }

    QString folder(const QString& relative) {
        QDir().mkpath(path(relative));
        return path(relative);
    }

    // The target need not exist, which is how the dangling link is made. QVERIFY returns from this
    // helper alone: the test is marked as failed, but its remaining lines still run.
    void link(const QString& target, const QString& relative) {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QVERIFY(QFile::link(target, path(relative)));
    }

    ScanResult scan(const QStringList& directories, const ScanLimits& limits = generous, bool builtins = false,
                    const CommandScanner::Progress& progress = {}, std::stop_token stop = {},
                    const QStringList& manualRoots = {}) {
        return CommandScanner::scanWithManualRoots(directories, builtins, limits, progress, std::move(stop),
                                                   manualRoots);
    }

private slots:
    // Qt Test calls this before each row. emplace() destroys the previous QTemporaryDir first,
    // which deletes its folder, so no files carry over.
    void init() {
        m_temp.emplace();
        QVERIFY(m_temp->isValid());
    }

    void defaultDirectories_data() {
        QTest::addColumn<QString>("pathVariable");
        QTest::addColumn<Files>("files"); // "paths" and "paths.d/NAME"
        QTest::addColumn<QStringList>("expected");
        const QStringList fixed{u"/opt/homebrew/bin"_s,  u"/opt/homebrew/sbin"_s,
                                u"/usr/local/bin"_s,     u"/usr/local/sbin"_s,
                                u"/usr/bin"_s,           u"/bin"_s,
                                u"/usr/sbin"_s,          u"/sbin"_s,
                                u"/home/u/.local/bin"_s, u"/home/u/.cargo/bin"_s,
                                u"/home/u/go/bin"_s};

        QTest::newRow("nothing given") << QString() << Files{} << fixed;
        // /usr/bin/, /usr/./bin and /usr/lib/../bin all standardise to the first entry and are
        // dropped; bin, ~/bin and the empty item are not absolute and vanish. /opt//x/ beats the
        // later /opt/x and keeps its spelling. An early entry also replaces its fixed twin, as
        // /home/u/.local/bin/ does.
        QTest::newRow("standardised duplicates keep the first spelling")
            << u"/usr/bin:/usr/bin/:/usr/./bin:bin:~/bin::/opt//x/:/opt/x:/usr/lib/../bin:/home/u/.local/bin/"_s
            << Files{}
            << QStringList{
                   u"/usr/bin"_s,           u"/opt//x/"_s,       u"/home/u/.local/bin/"_s, u"/opt/homebrew/bin"_s,
                   u"/opt/homebrew/sbin"_s, u"/usr/local/bin"_s, u"/usr/local/sbin"_s,     u"/bin"_s,
                   u"/usr/sbin"_s,          u"/sbin"_s,          u"/home/u/.cargo/bin"_s,  u"/home/u/go/bin"_s};
        // The order is search path, paths file, then the files of paths.d by name, capitals before
        // small letters: 10-x, Z, a, b. The carriage return after /f2 is not part of the entry,
        // /p1/ repeats /p1, and the line starting with a blank is not absolute, so it gives
        // nothing.
        QTest::newRow("paths file and sorted paths.d")
            << u"/p1"_s
            << Files{{u"paths"_s, "/f1\n/f2\r\n/p1/\n"},
                     {u"paths.d/b"_s, "/b1"},
                     {u"paths.d/a"_s, "/a1\n /untrimmed\n"},
                     {u"paths.d/10-x"_s, "/x1\n"},
                     {u"paths.d/Z"_s, "/z1\n"}}
            << QStringList{u"/p1"_s, u"/f1"_s, u"/f2"_s, u"/x1"_s, u"/z1"_s, u"/a1"_s, u"/b1"_s} + fixed;
        // One byte that is not valid UTF-8 discards the whole paths file, so even its good line
        // /f1 is lost. The folder inside paths.d is not entered, while the file beside it still
        // counts.
        QTest::newRow("unreadable sources contribute nothing")
            << u"/p1"_s
            << Files{{u"paths"_s, "/f1\n/bad\xff\n"}, {u"paths.d/sub/x"_s, "/sub1\n"}, {u"paths.d/ok"_s, "/ok\n"}}
            << QStringList{u"/p1"_s, u"/ok"_s} + fixed;
    }
    void defaultDirectories() {
        QFETCH(QString, pathVariable);
        QFETCH(Files, files);
        QFETCH(QStringList, expected);
        for (auto it = files.begin(); it != files.end(); ++it)
            file(it.key(), 0644, it.value());
        const QStringList found =
            CommandScanner::defaultDirectoriesFrom(pathVariable, path(u"paths"_s), path(u"paths.d"_s), u"/home/u"_s);
        QCOMPARE(found, expected);
    }

    void scanRecordsExecutablesOnly() {
        // Six of these entries count for d1: tool, shared, Zed, link and the two non-ASCII names.
        // The others lack an execute bit, start with a dot, are no regular file, have no target or
        // cannot be decoded.
        file(u"d1/tool"_s);
        file(u"d1/plain"_s, 0644);
        file(u"d1/shared"_s);
        file(u"d1/.hidden"_s);
        file(u"d1/Zed"_s);
        file(u"d1/ｚ"_s); // U+FF5A
        file(u"d1/😀"_s);  // U+1F600: after U+FF5A in code-point order, before it in UTF-16 order
        folder(u"d1/folder"_s);
        QVERIFY(::chmod(QFile::encodeName(path(u"d1/folder"_s)).constData(), 0755) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(path(u"d1/pipe"_s)).constData(), 0755) == 0);
        // A link is judged by its target but recorded under its own name and path, so link passes
        // and plainlink does not.
        link(path(u"d1/tool"_s), u"d1/link"_s);
        link(path(u"d1/absent"_s), u"d1/dangling"_s);
        link(path(u"d1/plain"_s), u"d1/plainlink"_s);
        // A name that is not UTF-8 is skipped.
        const QByteArray invalid = QFile::encodeName(path(u"d1"_s)) + "/bad\xff";
        const int fd = ::open(invalid.constData(), O_CREAT | O_WRONLY, 0755);
        QVERIFY(fd >= 0);
        ::close(fd);
        file(u"d2/shared"_s);
        file(u"d2/other"_s);
        link(path(u"d1"_s), u"d3"_s);
        file(u"notafolder"_s, 0644);

        const QStringList directories{path(u"d1"_s),          path(u"d2/"_s),         path(u"d3"_s),
                                      path(u"d1/../d1"_s),    path(u"missing"_s),     path(u"notafolder"_s),
                                      path(u"d1/dangling"_s), path(u"d1/plainlink"_s)};
        QList<std::pair<qsizetype, qsizetype>> calls;
        const ScanResult result = scan(directories, generous, false, [&](qsizetype position, qsizetype total) {
            calls.append({position, total});
        });
        ::unlink(invalid.constData()); // the temporary folder cannot remove a name it cannot spell

        QCOMPARE(names(result),
                 (QStringList{u"Zed"_s, u"link"_s, u"other"_s, u"shared"_s, u"tool"_s, u"ｚ"_s, u"😀"_s}));
        QCOMPARE(find(result, u"shared"_s)->paths, (QStringList{path(u"d1/shared"_s), path(u"d2/shared"_s)}));
        QCOMPARE(find(result, u"link"_s)->paths, QStringList{path(u"d1/link"_s)});
        // One entry per directory given, in the given order. A dangling link is reported as
        // missing, a plain file as unreadable, whether linked or not. Only the unreadable ones add
        // a warning below.
        QCOMPARE(coverage(result), (Coverage{{u"已扫描"_s, 6},
                                             {u"已扫描"_s, 2},
                                             {u"重复目录"_s, 0},
                                             {u"重复目录"_s, 0},
                                             {u"目录不存在"_s, 0},
                                             {u"无法读取"_s, 0},
                                             {u"目录不存在"_s, 0},
                                             {u"无法读取"_s, 0}}));
        QCOMPARE(result.coverage.at(1).path, path(u"d2/"_s));
        QCOMPARE(result.warnings, (QStringList{u"无法读取目录："_s + path(u"notafolder"_s),
                                               u"无法读取目录："_s + path(u"d1/plainlink"_s)}));
        QCOMPARE(result.directoryCount, 2);
        // Progress is reported for the two folders that were read, not for the other six, while
        // the total still counts all eight.
        QCOMPARE(calls, (QList<std::pair<qsizetype, qsizetype>>{{1, 8}, {2, 8}}));
        for (const CommandRecord& record : result.commands)
            QVERIFY(!record.isBuiltin);
    }

    void limits_data() {
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<qint64>("maxEntries");
        QTest::addColumn<double>("maxSeconds");
        QTest::addColumn<Coverage>("expected");
        QTest::addColumn<QString>("warning");
        // The seconds are cut to a whole number, not rounded: 20.9 is shown as 20.
        const QString stopped = u"扫描已停止：最多检查 %1 个目录项，最多 %2 秒。未完成的范围请查看覆盖报告。"_s;
        // The limit is used up with 15 files unread. The interrupted directory is listed with its
        // count so far; second and third get no entry.
        QTest::newRow("stops inside the first directory")
            << 25 << qint64(10) << 20.9 << Coverage{{u"达到扫描上限或已停止"_s, 10}} << stopped.arg(10).arg(20);
        // With ten files and a limit of ten the first directory has reached its end, so it is
        // complete. The stop falls on second, which is listed with zero, and third does not
        // appear.
        QTest::newRow("a directory read to its end is complete")
            << 10 << qint64(10) << 20.9 << Coverage{{u"已扫描"_s, 10}, {u"达到扫描上限或已停止"_s, 0}}
            << stopped.arg(10).arg(20);
        QTest::newRow("zero entries") << 3 << qint64(0) << 20.9 << Coverage{{u"达到扫描上限或已停止"_s, 0}}
                                      << stopped.arg(0).arg(20);
        QTest::newRow("no time") << 3 << qint64(50'000) << 0.0 << Coverage{{u"达到扫描上限或已停止"_s, 0}}
                                 << stopped.arg(50'000).arg(0);
    }
    void limits() {
        QFETCH(int, firstSize);
        QFETCH(qint64, maxEntries);
        QFETCH(double, maxSeconds);
        QFETCH(Coverage, expected);
        QFETCH(QString, warning);
        for (int i = 0; i < firstSize; ++i)
            file(u"first/t%1"_s.arg(i, 2, 10, QChar(u'0')));
        file(u"second/later"_s);
        file(u"third/last"_s);
        QList<qsizetype> totals;
        const ScanResult result =
            scan({path(u"first"_s), path(u"second"_s), path(u"third"_s)}, ScanLimits{maxEntries, maxSeconds}, true,
                 [&](qsizetype, qsizetype total) { totals.append(total); });
        QCOMPARE(coverage(result), expected);
        QCOMPARE(result.warnings, QStringList{warning});
        // Counts the completed directories among the expected entries: one in the row where all
        // ten files are read, none in the others.
        QCOMPARE(result.directoryCount, expected.count({u"已扫描"_s, firstSize}));
        QCOMPARE(totals, QList<qsizetype>(expected.size(), 3));
        // Records of what was seen are still built, and the builtins still come.
        qsizetype files = 0;
        for (const CommandRecord& record : result.commands)
            files += record.paths.size();
        qsizetype counted = 0;
        for (const auto& [status, executables] : expected)
            counted += executables;
        QCOMPARE(files, counted);
        QVERIFY(!find(result, u"later"_s) && !find(result, u"last"_s));
        if (QFile::exists(u"/bin/zsh"_s))
            QVERIFY(find(result, u"cd"_s) && find(result, u"cd"_s)->isBuiltin);
    }

    void dotNamedEntriesCountAgainstTheLimit() {
        file(u"d/.a"_s);
        file(u"d/.b"_s);
        file(u"d/c"_s);
        // Three entries cannot fit a limit of two, although only c can become a command. The
        // second scan completes with a limit of three, so the folder's own . and .. entries are
        // not counted.
        const ScanResult result = scan({path(u"d"_s)}, ScanLimits{2, 20}, false);
        // Which two entries come first is the file system's choice; only three exist, so it stops.
        QCOMPARE(result.coverage.at(0).status, u"达到扫描上限或已停止"_s);
        const ScanResult all = scan({path(u"d"_s)}, ScanLimits{3, 20}, false);
        QCOMPARE(coverage(all), (Coverage{{u"已扫描"_s, 1}}));
    }

    void tooManyDirectories() {
        QStringList directories;
        for (int i = 0; i < 130; ++i)
            directories.append(path(u"d%1/bin"_s.arg(i)));
        // Numbering starts at 0, so d127 is the 128th and last directory handled and d129 lies
        // beyond the cap. Only d0/bin and d129/bin are created.
        file(u"d0/bin/tool"_s);
        file(u"d0/bin/other"_s);
        file(u"d127/share/man/man1/tool.1"_s, 0644, ".SH NAME\ntool \\- a tool\n");
        file(u"d129/share/man/man1/other.1"_s, 0644, ".SH NAME\nother \\- beyond\n");
        file(u"d129/bin/late"_s);
        qsizetype total = 0;
        const ScanResult result =
            scan(directories, generous, false, [&](qsizetype, qsizetype count) { total = count; });
        QCOMPARE(result.warnings.value(0), u"扫描目录超过 128 个，仅处理前 128 个目录。"_s);
        QCOMPARE(result.coverage.size(), 128);
        QCOMPARE(total, 128);
        QCOMPARE(names(result), (QStringList{u"other"_s, u"tool"_s}));
        // d127/bin does not exist, yet the manual folder beside it is searched and its page serves
        // a command found in d0.
        QCOMPARE(find(result, u"tool"_s)->manualPath, path(u"d127/share/man/man1/tool.1"_s));
        QCOMPARE(find(result, u"tool"_s)->summary, u"a tool"_s);
        QCOMPARE(find(result, u"other"_s)->manualPath, std::nullopt);
    }

    void cancellation_data() {
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("before the scan") << true;
        QTest::newRow("after the first directory") << false;
    }
    void cancellation() {
        QFETCH(bool, beforeStart);
        file(u"a/bin/first"_s);
        file(u"b/bin/second"_s);
        file(u"man/man1/first.1"_s, 0644, ".SH NAME\nfirst \\- one\n");
        std::stop_source source;
        if (beforeStart)
            source.request_stop();
        // The callback requests the stop from inside the scan. A second request has no effect, so
        // both rows can share it.
        const ScanResult result =
            scan({path(u"a/bin"_s), path(u"b/bin"_s)}, generous, true,
                 [&](qsizetype, qsizetype) { source.request_stop(); }, source.get_token(), {path(u"man"_s)});
        QCOMPARE(result.warnings, QStringList{u"用户已停止扫描。"_s});
        // Builtins were asked for, but none are added after a stop: only the file seen before it
        // remains, if there was one.
        QCOMPARE(names(result), beforeStart ? QStringList() : QStringList{u"first"_s});
        if (!beforeStart) {
            // The page was indexed before the stop, but no summary is read after it.
            QCOMPARE(result.commands.at(0).manualPath, path(u"man/man1/first.1"_s));
            QCOMPARE(result.commands.at(0).summarySource, u"待补充说明"_s);
        }
    }

    void summaryBudget() {
        // 2,048 summaries fit the budget; a command known to the library takes none of it.
        QVERIFY(Reference::purpose(u"awk"_s));
        QStringList expectedSummaries;
        for (const QString& name : {u"awk"_s, u"c9999"_s}) {
            file(u"bin/"_s + name);
            file(u"man/man1/"_s + name + u".1"_s, 0644, ".SH NAME\nx \\- page of " + name.toUtf8() + '\n');
        }
        for (int i = 0; i < 2'048; ++i) {
            // Padding to four digits makes text order equal number order, so the sorted commands
            // run awk, c0000 to c2047, c9999. The last one is expected to find the budget spent.
            const QString name = u"c%1"_s.arg(i, 4, 10, QChar(u'0'));
            file(u"bin/"_s + name);
            file(u"man/man1/"_s + name + u".1"_s, 0644, ".SH NAME\nx \\- page of " + name.toUtf8() + '\n');
        }
        const ScanResult result = scan({path(u"bin"_s)}, generous, false, {}, {}, {path(u"man"_s)});
        QCOMPARE(result.commands.size(), 2'050);
        // awk has a page too, but its text comes from the library. If it used one of the 2,048
        // places, another page would go unread.
        QCOMPARE(find(result, u"awk"_s)->summarySource, u"内置中文释义"_s);
        QCOMPARE(find(result, u"c2047"_s)->summary, u"page of c2047"_s);
        QCOMPARE(find(result, u"c2047"_s)->summarySource, u"本地手册 · 原文"_s);
        QCOMPARE(find(result, u"c9999"_s)->summarySource, u"待补充说明"_s);
        QCOMPARE(find(result, u"c9999"_s)->manualPath, path(u"man/man1/c9999.1"_s));
    }

    void builtins() {
        if (!QFile::exists(u"/bin/zsh"_s))
            QSKIP("/bin/zsh is needed; run scripts/setup.sh");
        file(u"bin/echo"_s);
        const ScanResult empty = scan({}, generous, true);
        QVERIFY(empty.coverage.isEmpty() && empty.warnings.isEmpty());
        QCOMPARE(empty.directoryCount, 0);
        QVERIFY(empty.commands.size() > 20);
        for (const CommandRecord& record : empty.commands)
            QVERIFY(record.isBuiltin && record.paths.isEmpty());
        const ScanResult withFile = scan({path(u"bin"_s)}, generous, true);
        // echo is now both a builtin and a file. Equal sizes show that the file joined the
        // existing record instead of adding a second one.
        QCOMPARE(withFile.commands.size(), empty.commands.size());
        QCOMPARE(find(withFile, u"echo"_s)->paths, QStringList{path(u"bin/echo"_s)});
        QVERIFY(find(withFile, u"echo"_s)->isBuiltin);
        QVERIFY(std::is_sorted(withFile.commands.begin(), withFile.commands.end(),
                               [](const CommandRecord& a, const CommandRecord& b) { return a.name < b.name; }));
    }

    void executePermission_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ownerMayRun"); // the owner's bits alone decide for the owner
        QTest::addColumn<bool>("rootMayRun");  // any execute bit lets the superuser run a file
        QTest::newRow("everyone") << 0755 << true << true;
        QTest::newRow("owner only") << 0700 << true << true;
        QTest::newRow("no execute bit") << 0644 << false << false;
        // 0654 gives the execute bit to the group and 0645 to others; the leading 6 leaves the
        // owner with read and write only.
        QTest::newRow("group only") << 0654 << false << true;
        QTest::newRow("others only") << 0645 << false << true;
    }
    void executePermission() {
        QFETCH(int, mode);
        QFETCH(bool, ownerMayRun);
        QFETCH(bool, rootMayRun);
        file(u"bin/tool"_s, static_cast<mode_t>(mode));
        const ScanResult result = scan({path(u"bin"_s)});
        const bool mayRun = runningAsRoot() ? rootMayRun : ownerMayRun;
        QCOMPARE(names(result), mayRun ? QStringList{u"tool"_s} : QStringList());
    }

    void permissionProblems_data() {
        QTest::addColumn<bool>("folders");
        QTest::newRow("files") << false;
        // The listing already tells a folder from a file; the refused status is reported all the same.
        QTest::newRow("folders") << true;
    }
    void permissionProblems() {
        QFETCH(bool, folders);
        if (runningAsRoot())
            QSKIP("permissions do not bind the superuser");
        // Listable but not searchable: every entry's status is refused.
        for (int i = 0; i < 12; ++i) {
            if (folders)
                folder(u"locked/t%1"_s.arg(i));
            else
                file(u"locked/t%1"_s.arg(i));
        }
        folder(u"closed"_s);
        // Read without execute lets the names be listed but refuses each entry's status. The mode
        // changes only now because creating the entries needs the execute bit.
        QVERIFY(::chmod(QFile::encodeName(path(u"locked"_s)).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(path(u"closed"_s)).constData(), 0) == 0);
        // Both modes are restored before the first comparison. A failing QCOMPARE returns at once,
        // and the entries of locked could then not be deleted with the temporary folder.
        const ScanResult result = scan({path(u"closed"_s), path(u"locked"_s)});
        ::chmod(QFile::encodeName(path(u"locked"_s)).constData(), 0755);
        ::chmod(QFile::encodeName(path(u"closed"_s)).constData(), 0755);
        QCOMPARE(coverage(result), (Coverage{{u"无法读取"_s, 0}, {u"已扫描"_s, 0}}));
        // One unreadable folder and twelve refused entries make 13 problems, but the list stops at
        // 10: the folder's warning and nine of the entries.
        QCOMPARE(result.warnings.size(), 10);
        QCOMPARE(result.warnings.at(0), u"无法读取目录："_s + path(u"closed"_s));
        for (qsizetype i = 1; i < result.warnings.size(); ++i)
            QVERIFY(result.warnings.at(i).startsWith(u"系统权限保护，无法检查："_s + path(u"locked/t"_s)));
    }
};

QTEST_GUILESS_MAIN(ScannerTest)
#include "tst_scanner.moc"
