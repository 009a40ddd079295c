// The shell history and the user's usage counts: the command words the parsers find in the lines
// of bash, zsh and fish, the files that cannot be used, and the window's opt-in with its deletion.
#include "TestFiles.h"
#include "WindowFixture.h"

#include "ScanRecords.h"
#include "ShellHistory.h"
#include "UsageCounts.h"
#include "app/ContentView.h"
#include "scope/ScanScopeView.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using ShellHistory::Format;

// Rows carry Format values through the test data table, which stores them by meta type; the macro
// has to stand at global scope, so it comes before the anonymous namespace.
Q_DECLARE_METATYPE(ShellHistory::Format)

namespace {

// Replaces the whole content, which lets a test rewrite the same history later. The file is
// closed, and so flushed, when the local QFile goes out of scope. A failed check here returns only
// from this helper; the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives the first names in list order. A list shorter than count gives a shorter result, so the
// caller's comparison fails instead of the loop reading past the end.
QStringList names(const QList<CommandRecord>& records, qsizetype count) {
    QStringList result;
    for (qsizetype i = 0; i < std::min(count, records.size()); ++i)
        result.append(records[i].name);
    return result;
}

// The lookup in countingIsOptIn uses this whole sentence, so a new wording in the scope view has
// to be repeated here. It promises that only a count per installed command is stored and that
// switching off deletes the counts; that test checks both.
const QString optInSentence = u"开启后只读取 bash、zsh 和 fish 的历史文件，只为每个已安装的命令保存使用次数，"
                              u"不保存命令行，数据不会离开本机；关闭即删除这些次数。"_s;

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the suffix _data first, then
// the test once for each row it added. The slots share no members: those that need files make
// their own temporary folder.
class HistoryTest : public QObject {
    Q_OBJECT

private slots:
    // The expected words stand in the order they occur in the line, and a command used twice is
    // listed twice.
    void commandWords_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::addRow("one command") << u"git status"_s << QStringList{u"git"_s};
        // Every separator starts a new command: the pipe, &&, the semicolon, || and the single &.
        // Arguments such as log and fix are left out.
        QTest::addRow("pipes and lists") << u"git log | grep fix && echo ok; ls -l || true & jobs"_s
                                         << QStringList{u"git"_s, u"grep"_s, u"echo"_s, u"ls"_s, u"true"_s, u"jobs"_s};
        // The parser has to know which options take a value: sudo's -u consumes root while -E
        // consumes nothing, env's -u consumes HOME, and FOO=1 is an assignment. After nohup and
        // time -p, python3 is the first real command and x.py its argument.
        QTest::addRow("runners and their options") << u"sudo -u root -E env -u HOME FOO=1 nohup time -p python3 x.py"_s
                                                   << QStringList{u"python3"_s};
        // A long option may take its value from the next word or after an equals sign. If root
        // were not consumed in the first form, it would be reported as the command.
        QTest::addRow("runner long options") << u"sudo --user root apt update; sudo --user=root apt list"_s
                                             << QStringList{u"apt"_s, u"apt"_s};
        // The option -a takes login as the name to run under, so the command is zsh.
        QTest::addRow("exec with a name") << u"exec -a login zsh"_s << QStringList{u"zsh"_s};
        QTest::addRow("end of runner options") << u"sudo -- rm -rf build"_s << QStringList{u"rm"_s};
        QTest::addRow("assignments") << u"LANG=C LC_ALL=C sort names.txt"_s << QStringList{u"sort"_s};
        // Only the unquoted pipe splits this line. The pipe in double quotes and the semicolon in
        // single quotes belong to echo's arguments, so neither b nor d becomes a command.
        QTest::addRow("quotes keep separators") << u"echo \"a | b\" 'c; d' | wc -l"_s
                                                << QStringList{u"echo"_s, u"wc"_s};
        // The words if, then, else and fi are not reported themselves, but the word after one of
        // the first three is in command position.
        QTest::addRow("reserved words") << u"if git diff --quiet; then make; else echo dirty; fi"_s
                                        << QStringList{u"git"_s, u"make"_s, u"echo"_s};
        // Everything between for and the semicolon is variable and list; the next command is
        // looked for after do.
        QTest::addRow("loop variables are no commands") << u"for f in *.txt; do wc -l $f; done"_s
                                                        << QStringList{u"wc"_s};
        // The outer command comes first, then those inside $( ) and backquotes from left to right.
        QTest::addRow("substitutions") << u"vim $(fzf) `which git`"_s
                                       << QStringList{u"vim"_s, u"fzf"_s, u"which"_s};
        // A path through a root or home folder is cut to its last part, while ./build.sh stays
        // whole and so differs from a command named build.sh.
        QTest::addRow("paths") << u"/usr/bin/git pull; ~/bin/tool; ./build.sh"_s
                               << QStringList{u"git"_s, u"tool"_s, u"./build.sh"_s};
        // A redirection may stand before the command, with its target attached: 2>/dev/null and
        // <input are skipped to reach make and sort.
        QTest::addRow("redirections") << u"2>/dev/null make >log; <input sort"_s << QStringList{u"make"_s, u"sort"_s};
        // The line is \ls -la after C++ escaping; the shell's leading backslash is not part of the
        // name.
        QTest::addRow("escaped name") << u"\\ls -la"_s << QStringList{u"ls"_s};
        QTest::addRow("comment") << u"ls # git"_s << QStringList{u"ls"_s};
        // The closing parenthesis touches make without a space and still must not end up in the
        // name.
        QTest::addRow("subshell and group") << u"(cd src && make); { ls; }"_s
                                            << QStringList{u"cd"_s, u"make"_s, u"ls"_s};
        // In fish, and, or and not are words in front of a command, so they are skipped like
        // reserved words.
        QTest::addRow("fish combinators") << u"make; and git push; or not true"_s
                                          << QStringList{u"make"_s, u"git"_s, u"true"_s};
        QTest::addRow("blank") << u"   "_s << QStringList();
    }

    void commandWords() {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QCOMPARE(ShellHistory::commandWords(line), words);
    }

    void historyFormats_data() {
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("metafied");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("words");
        QTest::addRow("bash") << Format::lines << false << QByteArray("ls\ngit status\n")
                              << QStringList{u"ls"_s, u"git"_s};
        // A line of # and digits is a time that bash writes before the command; it gives no word.
        QTest::addRow("bash with times") << Format::lines << false
                                         << QByteArray("#1700000000\nls -l\n#1700000005\nmake | tee log\n")
                                         << QStringList{u"ls"_s, u"make"_s, u"tee"_s};
        // The backslash at the line end joins both lines into one command, so --rm is an argument
        // of docker and not a command of its own.
        QTest::addRow("continued line") << Format::lines << false
                                        << QByteArray("docker run \\\n  --rm ubuntu\nls\n")
                                        << QStringList{u"docker"_s, u"ls"_s};
        // The prefix with start time and duration, up to the first semicolon, is removed before
        // the command is parsed.
        QTest::addRow("zsh extended") << Format::lines << true
                                      << QByteArray(": 1700000000:0;git pull\n: 1700000010:3;sudo apt upgrade\n")
                                      << QStringList{u"git"_s, u"apt"_s};
        // Here the backslash before a line end is zsh's mark for a line break inside one entry. It
        // must become a real line break: if the lines were merely joined, do would read as one
        // more item of the for list and gzip would be missed.
        QTest::addRow("zsh extended, several lines")
            << Format::lines << true
            << QByteArray(": 1700000000:0;for f in *.log\\\ndo\\\n  gzip $f\\\ndone\n: 1700000100:0;ls\n")
            << QStringList{u"gzip"_s, u"ls"_s};
        // The file holds two backslashes before the line end. One is zsh's mark, the other the
        // user's own; with the mark removed, the user's backslash still continues the line, so
        // --rm is not taken for a command.
        QTest::addRow("zsh line continued by the user")
            << Format::lines << true << QByteArray(": 1700000000:0;docker run \\\\\n--rm ubuntu 2>/dev/null\n: 1:0;ls\n")
            << QStringList{u"docker"_s, u"ls"_s};
        // zsh writes the byte 0xa0 of 你 (e4 bd a0) as 0x83 0x80.
        QTest::addRow("zsh non-ASCII") << Format::lines << true
                                       << QByteArray(": 1700000000:0;\xe4\xbd\x83\x80\xe5\xa5\xbd --help\n")
                                       << QStringList{u"你好"_s};
        // As zsh writes it without extended_history: a loop over several lines, then a line continued
        // by the user.
        QTest::addRow("zsh plain, several lines")
            << Format::lines << true
            << QByteArray("true one\nfor f in a b\\\ndo\\\n  echo \xe4\xbd\x83\x80\xe5\xa5\xbd $f\\\ndone\n"
                          "echo x \\\\\n  y\nls\n")
            << QStringList{u"true"_s, u"echo"_s, u"echo"_s, u"ls"_s};
        // A carriage return left at the line end would give the name "ls\r", which matches
        // nothing.
        QTest::addRow("carriage returns") << Format::lines << false << QByteArray("ls\r\ngit\r\n")
                                          << QStringList{u"ls"_s, u"git"_s};
        // Only the cmd entries hold commands; the when and paths lines, with /tmp below them, give
        // no words.
        QTest::addRow("fish") << Format::fish << false
                              << QByteArray("- cmd: git status\n  when: 1700000000\n- cmd: cd /tmp\n  when: 1700000001\n"
                                            "  paths:\n    - /tmp\n")
                              << QStringList{u"git"_s, u"cd"_s};
        // In the file the line break is the two characters \n. Decoded, it ends the for list, and
        // gzip starts the next line.
        QTest::addRow("fish, several lines") << Format::fish << false
                                             << QByteArray("- cmd: for f in *.log\\n  gzip $f\\nend\n  when: 1\n")
                                             << QStringList{u"gzip"_s};
        // The file holds a\\b, which stands for a\b. The escaped backslash must not be taken for
        // the start of a line break.
        QTest::addRow("fish backslash") << Format::fish << false << QByteArray("- cmd: echo a\\\\b | wc\n")
                                        << QStringList{u"echo"_s, u"wc"_s};
    }

    void historyFormats() {
        QFETCH(Format, format);
        QFETCH(bool, metafied);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, words);
        QCOMPARE(ShellHistory::commandWordsOf(content, {u"history"_s, format, metafied}), words);
    }

    void sources_data() {
        QTest::addColumn<QStringList>("environment"); // HISTFILE, ZDOTDIR, XDG_DATA_HOME, SHELL
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<bool>>("metafied");
        QTest::addRow("defaults") << QStringList{{}, {}, {}, u"/bin/bash"_s}
                                  << QStringList{u"/h/.bash_history"_s, u"/h/.zsh_history"_s, u"/h/.zhistory"_s,
                                                 u"/h/.histfile"_s, u"/h/.local/share/fish/fish_history"_s}
                                  << QList<bool>{false, true, true, true, false};
        // With zsh as SHELL, HISTFILE comes first and is read as zsh's encoding. The three names
        // under ZDOTDIR come before the one in the home folder, and XDG_DATA_HOME replaces
        // /h/.local/share for fish.
        QTest::addRow("zsh settings") << QStringList{u"/h/hist"_s, u"/h/.config/zsh"_s, u"/x"_s, u"/usr/bin/zsh"_s}
                                      << QStringList{u"/h/hist"_s, u"/h/.bash_history"_s,
                                                     u"/h/.config/zsh/.zsh_history"_s, u"/h/.config/zsh/.zhistory"_s,
                                                     u"/h/.config/zsh/.histfile"_s, u"/h/.zsh_history"_s,
                                                     u"/x/fish/fish_history"_s}
                                      << QList<bool>{true, false, true, true, true, true, false};
        // HISTFILE names a default path, which is listed once; listed twice, its commands would be
        // counted double.
        QTest::addRow("HISTFILE named twice") << QStringList{u"/h/.bash_history"_s, {}, {}, u"/bin/bash"_s}
                                              << QStringList{u"/h/.bash_history"_s, u"/h/.zsh_history"_s,
                                                             u"/h/.zhistory"_s, u"/h/.histfile"_s,
                                                             u"/h/.local/share/fish/fish_history"_s}
                                              << QList<bool>{false, true, true, true, false};
    }

    void sources() {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, paths);
        QFETCH(QList<bool>, metafied);
        const QList<ShellHistory::Source> sources =
            ShellHistory::sourcesFrom(u"/h"_s, environment[0], environment[1], environment[2], environment[3]);
        QStringList found;
        QList<bool> flags;
        for (const ShellHistory::Source& source : sources) {
            found.append(source.path);
            flags.append(source.metafied);
        }
        QCOMPARE(found, paths);
        QCOMPARE(flags, metafied);
        // The path comparison above has already returned on an empty list, so constLast has an
        // element.
        QCOMPARE(sources.constLast().format, Format::fish);
    }

    // Only installed names are counted; a missing file, a folder, a pipe nobody writes to, a binary
    // file and (for an ordinary user) an unreadable one are passed over without waiting.
    void unusableFilesArePassedOver() {
        QTemporaryDir folder;
        const QString history = folder.filePath(u"bash_history"_s);
        writeFile(history, "git status\nls\ngit push\nnot-installed --x\n");
        const QString binary = folder.filePath(u"binary"_s);
        // The explicit length of 11 is needed because the bytes contain zeros, at which the length
        // would otherwise end.
        writeFile(binary, QByteArray("git\0\x01\x02ls\0\0\x7f", 11).repeated(100));
        const QString unreadable = folder.filePath(u"unreadable"_s);
        // The content names an installed command, so reading this file by mistake would raise git
        // from 2 to 3.
        writeFile(unreadable, "git\n");
        ::chmod(QFile::encodeName(unreadable).constData(), 0);
        // An ordinary open of a pipe for reading blocks until somebody opens it for writing.
        const QString pipe = folder.filePath(u"pipe"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        LatePipeWriter writer(pipe);

        QList<ShellHistory::Source> sources;
        // The good history comes after the unusable paths, so its counts also show that these do
        // not end the run.
        for (const QString& path : {folder.filePath(u"missing"_s), folder.path(), pipe, binary, history})
            sources.append({path, Format::lines, false});
        if (::geteuid() != 0) // the superuser reads every file
            sources.append({unreadable, Format::lines, false});
        const ShellHistory::Counts counted =
            ShellHistory::count(sources, {u"git"_s, u"ls"_s, u"zsh"_s}, QDeadlineTimer(std::chrono::minutes(1)));
        QVERIFY(!writer.stopAndCheckReleased());
        // git comes from two lines and ls from one. zsh is installed but unused and has no entry
        // at all, not a zero; not-installed is left out.
        QCOMPARE(counted.counts, (QHash<QString, qint64>{{u"git"_s, 2}, {u"ls"_s, 1}}));
        QCOMPARE(counted.readFiles, QStringList{history});

        // Past its deadline nothing more is read.
        QVERIFY(ShellHistory::count(sources, {u"git"_s}, QDeadlineTimer(0)).readFiles.isEmpty());
    }

    void hugeFileCountsItsNewestPart() {
        QTemporaryDir folder;
        const QString history = folder.filePath(u"zsh_history"_s);
        QByteArray content = ": 1:0;oldest\n";
        const QByteArray filler = ": 2:0;ls -l\n";
        // The filler is 12 bytes long. Rounding down loses fewer than 12 bytes and the 10 extra
        // lines add 120, so the filler alone exceeds the limit and pushes the oldest line out of
        // the newest part.
        content += filler.repeated(ShellHistory::maxBytesPerFile / filler.size() + 10);
        content += ": 3:0;newest\n";
        writeFile(history, content);
        const ShellHistory::Counts counted = ShellHistory::count(
            {{history, Format::lines, true}}, {u"oldest"_s, u"newest"_s, u"ls"_s}, QDeadlineTimer::Forever);
        QCOMPARE(counted.counts.value(u"newest"_s), 1);
        QVERIFY(!counted.counts.contains(u"oldest"_s));
        // The exact number depends on where the cut falls, so only a positive count is required.
        QVERIFY(counted.counts.value(u"ls"_s) > 0);
    }

    // Off by default; turned on in the scope view it counts the history at once and after every
    // scan, puts the most used first and shows the count in the inspector; turned off it deletes
    // the counts.
    void countingIsOptIn() {
        QTemporaryDir home;
        const QString history = home.filePath(u".bash_history"_s);
        // jq occurs three times, once behind sudo; git and curl occur once each.
        writeFile(history, "jq . a.json\njq .name b.json\ngit log --oneline\ncurl -I x\nsudo jq . c.json\n");
        // The history sources are replaced by the temporary file, so the counts do not depend on
        // the history of whoever runs the test.
        WindowFixture fixture(std::nullopt, [&](GroveStore::Environment& environment) {
            environment.historySources = [history] {
                return QList<ShellHistory::Source>{{history, Format::lines, false}};
            };
        });
        fixture.showAndWait();
        GroveStore& store = fixture.store();
        const QString usageFile = QDir(fixture.dataFolder()).filePath(UsageCounts::fileName);
        QVERIFY(!store.usage());
        QVERIFY(!QFileInfo::exists(usageFile));
        QCOMPARE(names(store.results(), 2), (QStringList{u"curl"_s, u"git"_s}));

        fixture.window().showScope();
        ScanScopeView* scope = fixture.window().scopeView();
        QVERIFY(scope);
        QVERIFY(findByName<QLabel>(optInSentence, scope));
        QVERIFY(!scope->usageSwitch()->isChecked());
        scope->usageSwitch()->click();

        // The counts arrive some time after the click, so the test waits until a reading time is
        // set.
        QTRY_VERIFY(store.usage() && store.usage()->readAt.isValid());
        QCOMPARE(store.usageCount(u"jq"_s), 3);
        // jq leads with 3. curl and git tie at 1 and stay in name order, and ls, without any use,
        // follows.
        QTRY_COMPARE(names(store.results(), 4), (QStringList{u"jq"_s, u"curl"_s, u"git"_s, u"ls"_s}));
        QVERIFY(QFileInfo::exists(usageFile));
        const QByteArray saved = fileBytes(usageFile);
        QVERIFY(saved.contains("\"jq\":3"));
        QVERIFY2(!saved.contains("json") && !saved.contains("oneline"), "no line of the history is kept");

        store.setSelection(u"jq"_s);
        QTRY_COMPARE(findByName<QLabel>(u"使用次数"_s, &fixture.window())->text(), u"常用 · 最近 3 次"_s);

        // Every scan reads the history again.
        writeFile(history, "ssh host\n");
        store.rescan();
        // Waiting for ssh first makes sure the new counts are in. jq then has to be 0: a scan
        // replaces the counts and does not add to them.
        QTRY_COMPARE(store.usageCount(u"ssh"_s), 1);
        QCOMPARE(store.usageCount(u"jq"_s), 0);

        // The second click turns counting off. The counts leave the store at once, while the
        // deletion of the file and the return to the old order are waited for.
        scope->usageSwitch()->click();
        QVERIFY(!store.usage());
        QTRY_VERIFY(!QFileInfo::exists(usageFile));
        QTRY_COMPARE(names(store.results(), 2), (QStringList{u"curl"_s, u"git"_s}));
        QVERIFY(!findByName<QLabel>(u"使用次数"_s, &fixture.window()));
    }
};

// The class is declared in this source file, so the moc output has to be included below for its
// meta object.
QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
