// The console subcommands, run as the real program over a data folder that each test makes.
#include "CatalogCache.h"
#include "CatalogPersistence.h"
#include "DataFolderLock.h"
#include "Json.h"
#include "LibraryState.h"
#include "Reference.h"
#include "ScanRecords.h"
#include "ScanResult.h"
#include "TestFiles.h"
#include "cli/CatalogLookup.h"
#include "cli/ConsoleSyntax.h"
#include "cli/DisplayWidth.h"
#include "store/GroveStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

using namespace Qt::Literals::StringLiterals;

using Environment = QMap<QString, QString>;
// Makes the alias usable as a test data column for terminal_data and quickWhat_data. The alias is
// needed because the comma in QMap<QString, QString> would split the macro argument in two, and
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Environment)

namespace {

// TOOLGROVE_BINARY has to be defined by the build as a string literal, because QStringLiteral
// accepts nothing else. The tests start this path directly, and completedBy puts its folder in
// front of PATH.
const QString binary = QStringLiteral(TOOLGROVE_BINARY);
// Takes the place of git's summary wherever a purpose is shown or searched. In the fixture 提交
// stands only in this note and 分布式 only in the summary, so the listing rows can tell which of the
// two texts was searched.
const QString gitNote = u"我的备注：提交前先看 git status"_s;
// 35 full-width characters, so 70 cells. That is wider than the 46-column terminal and than most
// widths of narrowLines, which forces the program to wrap it.
const QString ffmpegPurpose = u"录制、转换和串流音频与视频的完整方案，支持几乎所有常见的格式和编解码器"_s;

// Builds one catalog record. An empty path stands for a shell builtin: the record gets no paths
// and isBuiltin is set, which is why quickWhat has to clear the flag again for a command that has
// no path and is no builtin either. A summary that starts with 暂无 is labelled as still to be
// described, as is a builtin.
CommandRecord record(const QString& name, const QString& path, const QString& summary, CommandCategory category,
                     std::optional<QString> manual = std::nullopt) {
    return CommandRecord{.name = name,
                         .paths = path.isEmpty() ? QStringList() : QStringList{path},
                         .summary = summary,
                         .category = category,
                         .summarySource = path.isEmpty() || summary.startsWith(u"暂无"_s) ? u"待补充说明"_s
                                                                                           : u"内置中文释义"_s,
                         .manualPath = std::move(manual),
                         .isBuiltin = path.isEmpty()};
}

// Sources: 7z is "Homebrew / 本地", mytool "用户工具", cd "Shell 内建", the others "系统命令".
ScanResult fixtureCatalog() {
    ScanResult result;
    // The order and the number of these records are relied on below: commands[5] has to stay ls
    // for controlCharactersAreNotPrinted, and columnsAlign and terminal expect eight rows. A new
    // record also changes the full lists in listing_data and orderByUse_data.
    result.commands = {
        record(u"7z"_s, u"/usr/local/homebrew/bin/7z"_s, u"压缩与解压 7z 归档"_s, CommandCategory::files),
        record(u"cd"_s, {}, u"切换当前目录"_s, CommandCategory::shell),
        record(u"curl"_s, u"/usr/bin/curl"_s, u"通过 URL 传输数据"_s, CommandCategory::network,
               u"/usr/share/man/man1/curl.1.gz"_s),
        record(u"ffmpeg"_s, u"/usr/bin/ffmpeg"_s, ffmpegPurpose, CommandCategory::media),
        record(u"git"_s, u"/usr/bin/git"_s, u"Git 分布式版本控制系统"_s, CommandCategory::development),
        record(u"ls"_s, u"/bin/ls"_s, u"列出目录内容"_s, CommandCategory::files),
        record(u"mytool"_s, u"/home/u/bin/mytool"_s, u"暂无说明，可在详情中补充一句话用途。"_s, CommandCategory::other),
        record(u"zstd"_s, u"/usr/bin/zstd"_s, u"高压缩比的快速压缩工具"_s, CommandCategory::files),
    };
    result.directoryCount = 3;
    result.elapsed = 0.5;
    result.scannedAt = QDateTime::currentDateTimeUtc();
    return result;
}

// Favorites git, ls and a name the catalog lacks; the group 日常 holds ls, zstd and a missing name,
// 网络排查 holds curl, "常用 工具" (a name with a blank) 7z; a note for git; zstd filed under text; an
// example of the user's own for mytool.
LibraryState fixtureLibrary() {
    LibraryState library;
    // The name "gone" has no record, so list --favorites is expected to give git and ls and to
    // drop it without an error. The same holds for "missing" in the group 日常.
    library.favorites = {u"git"_s, u"ls"_s, u"gone"_s};
    // The ids are fixed rather than created on the spot, because importPackage and
    // concurrentImportsLoseNothing call this function again and compare the groups with what was
    // saved. Random ids would make two equal libraries differ.
    library.groups = {CommandGroup{QUuid(u"5B1F5A8E-2C3D-4E5F-8A9B-0C1D2E3F4A5B"_s), u"日常"_s,
                                   {u"ls"_s, u"zstd"_s, u"missing"_s}},
                      CommandGroup{QUuid(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s), u"网络排查"_s, {u"curl"_s}},
                      CommandGroup{QUuid(u"0D6C3A52-4B8E-4F7A-9E21-5C3D8B7A6F10"_s), u"常用 工具"_s, {u"7z"_s}}};
    library.notes = {{u"git"_s, gitNote}};
    // The catalog files zstd under files, so this override moves it: --category files must then
    // give ls and 7z alone, while 文本与数据 gives zstd.
    library.categories = {{u"zstd"_s, CommandCategory::text}};
    library.examples = {{u"mytool"_s, {{u"mytool --report out.txt"_s, u"生成报告"_s}}}};
    return library;
}

// What a finished program left behind. A status of -1 means that there is no exit code, because
// the program did not start or was ended by a signal. After runOnTerminal the text of both streams
// is in out and err stays empty.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

// Hidden files are listed too, so a lock file or a leftover temporary file whose name starts with
// a dot shows up in the comparisons. Sorting by name lets two listings be compared as they are.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The first word of every line.
QStringList firstColumn(const QString& text) {
    // A line that starts with a blank yields an empty name. A wrapped row would therefore show up
    // as an extra empty entry when the names are compared, instead of passing unnoticed.
    QStringList names;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        names.append(line.section(u' ', 0, 0));
    return names;
}

// A record without a name adds an empty string, so the list keeps one entry per record and a
// missing key makes the comparison fail.
QStringList jsonNames(const QJsonArray& records) {
    QStringList names;
    for (const QJsonValue& value : records)
        names.append(value.toObject().value(u"name"_s).toString());
    return names;
}

// A name of 44 cells, wider than a name column may be on an 80-column terminal, and a purpose with
// closing punctuation that a careless wrap would start a line with.
const QString longName = u"x86_64-linux-gnu-arm-none-eabi-gcc-ranlib-12"_s;
const QString longNamePurpose = u"为交叉编译的静态库生成符号索引（供链接器查找），与 ranlib 用法相同"_s;

// Continuation lines never start with punctuation that closes what came before.
bool startsWithClosingPunctuation(const QString& line) {
    // Continuation lines are indented, so the blanks go first and the first visible character is
    // judged. The test for an empty text must come before front(), which needs at least one
    // character.
    const QString text = line.trimmed();
    return !text.isEmpty() && u"，。、；：！？）」』》】,.;:!?)]"_s.contains(text.front());
}

// The text without blanks and line breaks: a wrapped text is whole when its squeezed form is in the
// squeezed output, since its continuation lines hold nothing but blanks before it.
QString squeezed(QString text) {
    // For example "列出目录", a line break, four blanks and "内容" become "列出目录内容", the same as the
    // unwrapped text squeezed. Both sides of a comparison have to pass through here, since blanks
    // inside the purpose itself are lost as well.
    return text.remove(QRegularExpression(u"\\s"_s));
}

// A package with `count` notes for names that begin with `prefix`.
QByteArray notesPackage(const QString& prefix, int count) {
    // With the prefix "p1-" and a count of 2 the names are p1-0 and p1-1. Callers that import
    // several packages at once give each its own prefix, so no two packages share a name and the
    // expected number of notes is a plain sum.
    QJsonObject commands;
    for (int i = 0; i < count; ++i)
        commands.insert(prefix + QString::number(i), QJsonObject{{u"summary"_s, u"说明 %1%2"_s.arg(prefix).arg(i)}});
    return QJsonDocument(QJsonObject{{u"version"_s, 1}, {u"commands"_s, commands}}).toJson(QJsonDocument::Compact);
}

// stat follows links, so a link to a pipe counts as a pipe. Had the program replaced the pipe or
// the link with a regular file, this would return false, as it does when nothing is there.
bool isPipe(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// QVERIFY returns from this helper alone: if mkfifo fails, the test is marked as failed but the
// calling test goes on with its next line. Mode 0600 lets the program, which runs as the same
// user, open the pipe.
void makePipe(const QString& path) {
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
}

// Removes sequences made of ESC, "[", digits or semicolons, and one letter, such as ESC[1;36m, so
// that what is left can be measured in cells. Escape sequences of another form stay in the text
// and would disturb the measurement.
QString withoutEscapes(QString text) {
    static const QRegularExpression sgr(u"\x1b\\[[0-9;]*[A-Za-z]"_s);
    return text.remove(sgr);
}

} // namespace

// What each shell offers for a line typed after "toolgrove" (sorted).
struct CompletionCase {
    // The whole line up to the cursor. A blank at its end matters: it means that a new, empty word
    // is being completed, so everything that fits there is offered.
    QString line;
    QStringList bash;
    QStringList zsh;
};

// One table feeds both bashCompletion and zshCompletion. The expected words have to be in sorted
// order, because both tests sort what the shell offered before they compare. The list is static,
// so the returned reference stays valid and is built once.
const QList<CompletionCase>& completionCases() {
    const auto both = [](const QString& line, const QStringList& words) { return CompletionCase{line, words, words}; };
    static const QList<CompletionCase> cases{
        both(u"toolgrove se"_s, {u"search"_s}),
        both(u"toolgrove --"_s, {u"--help"_s, u"--version"_s}),
        both(u"toolgrove what c"_s, {u"cd"_s, u"curl"_s}),
        both(u"toolgrove what ls z"_s, {u"zstd"_s}),
        both(u"toolgrove list --category me"_s, {u"media"_s}),
        both(u"toolgrove what --l"_s, {u"--long"_s}),
        both(u"toolgrove search --fav"_s, {u"--favorites"_s}),
        both(u"toolgrove help s"_s, {u"scan"_s, u"search"_s}),
        both(u"toolgrove e"_s, {u"eg"_s, u"export"_s}),
        both(u"toolgrove eg c"_s, {u"cd"_s, u"curl"_s}),
        both(u"toolgrove completion "_s, {u"bash"_s, u"fish"_s, u"zsh"_s}),
        both(u"toolgrove list --group 网"_s, {u"网络排查"_s}),
        // bash inserts what it offers as it stands, so a blank in a name comes escaped.
        {u"toolgrove search --group "_s,
         {u"常用\\ 工具"_s, u"日常"_s, u"网络排查"_s},
         {u"常用 工具"_s, u"日常"_s, u"网络排查"_s}},
    };
    return cases;
}

// QTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, and init runs before every one of those runs. A row
// can therefore change or delete the data folder without affecting the next one.
class CliTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves the whole run and init empties it. Its path does not change, so
    // the _data slots can already build file names from it. The programs get it as XDG_DATA_HOME.
    QTemporaryDir m_home;

    // Runs the shell with these arguments, then the completion script's path and the lines, with the
    // program on PATH and the test's data folder; the lines it prints.
    QStringList completedBy(const QString& shell, const QStringList& arguments, const QStringList& lines) const {
        // The script is taken from the program itself. Failures here and below are returned as a
        // list with one line of text, which cannot equal the expected words, so the caller's
        // comparison fails and shows the reason.
        const Result script = run({u"completion"_s, shell});
        if (script.status != 0)
            return {u"completion script failed"_s};
        const QString file = m_home.filePath(u"toolgrove."_s + shell);
        CatalogPersistence::writeAtomically(file, script.out.toUtf8());

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, m_home.path());
        // The folder of the tested program comes first, so a script that calls the program by its
        // name gets this one and not an installed copy. The rest of PATH is kept because the
        // shells and their tools are found there.
        environment.insert(u"PATH"_s, QFileInfo(binary).absolutePath() + u':' + environment.value(u"PATH"_s));
        // Some cases type or offer Chinese words, which the shell has to treat as characters and
        // not as single bytes. LC_ALL overrides LANG and the other LC_ variables inherited from
        // the user.
        environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        environment.remove(u"COLUMNS"_s);
        process.setProcessEnvironment(environment);
        // The order is fixed: the shell's own arguments, then the script's path, then the lines.
        // Both the bash driver and the zsh harness read the path as $1 and the lines after it.
        process.start(shell, arguments + QStringList{file} + lines);
        if (!process.waitForFinished(60'000) || process.exitCode() != 0)
            return {shell + u" failed: "_s + QString::fromUtf8(process.readAllStandardError())};
        QStringList output = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The output of the zsh session is filtered down to the answer lines. A case without any
        // offer still prints a bare "<case>", so the number of answers stays equal to the number
        // of lines. In bash an empty answer prints a blank line, which the split above has already
        // dropped.
        if (shell == u"bash"_s)
            output.sort(); // the shell sorts what it shows
        else
            output = output.filter(QRegularExpression(u"^<case>"_s));
        return output;
    }

    // The program looks for its data in the folder Toolgrove below XDG_DATA_HOME, so this path and
    // the variable set in start() have to agree. Otherwise the fixture would be written where the
    // program does not look.
    QString dataFolder() const { return m_home.filePath(u"Toolgrove"_s); }
    QString libraryFile() const { return dataFolder() + u"/library.json"_s; }
    QString catalogFile() const { return dataFolder() + u"/catalog.json"_s; }

    // The program with this test's data folder, started but not waited for.
    void start(QProcess& process, const QStringList& arguments, const Environment& extra = {}) const {
        start(process, binary, arguments, extra);
    }

    void start(QProcess& process, const QString& program, const QStringList& arguments,
               const Environment& extra) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, m_home.path());
        // Settings inherited from the developer's terminal would change widths and colours, so
        // they are removed first. The order matters: the variables in `extra` are inserted
        // afterwards, so a test that sets COLUMNS or NO_COLOR itself still gets it.
        for (const QString& name : {u"COLUMNS"_s, u"NO_COLOR"_s})
            environment.remove(name);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
    }

    static Result finished(QProcess& process) {
        // The return value is not looked at, because it is also false for a process that had
        // already ended, which happens when several are collected one after the other. The exit
        // status and the buffered output can be read in that case too.
        process.waitForFinished(60'000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    Result run(const QStringList& arguments, const Environment& extra = {}, const QByteArray& input = {}) const {
        return runProgram(binary, arguments, extra, input);
    }

    Result runProgram(const QString& program, const QStringList& arguments, const Environment& extra = {},
                      const QByteArray& input = {}) const {
        QProcess process;
        // Standard output and error are pipes here, so the program does not see a terminal. Tests
        // that need one go through runOnTerminal, and those that need a certain width set COLUMNS.
        start(process, program, arguments, extra);
        if (!process.waitForStarted())
            return {};
        process.write(input);
        // Tells the program that its input has ended, once `input` has been written. Without it, a
        // command that reads standard input to the end, such as import with "-", would wait for
        // more until the time limit.
        process.closeWriteChannel();
        return finished(process);
    }

    // The program on a terminal of `columns` columns; standard output and error both in `out`.
    Result runOnTerminal(const QString& program, const QStringList& arguments, const Environment& extra,
                         int columns) const {
        // The size is handed to forkpty, so the terminal has its width before the program starts
        // and asks for it. COLUMNS is unset in the child, which leaves the terminal itself as the
        // source of the width unless `extra` sets the variable.
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = 24;
        // Everything the child needs is prepared before the fork: it only sets variables and execs.
        QList<QPair<QByteArray, QByteArray>> variables{{"XDG_DATA_HOME", m_home.path().toLocal8Bit()}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            variables.append({it.key().toLocal8Bit(), it.value().toLocal8Bit()});
        const QByteArray path = program.toLocal8Bit();
        // These byte arrays own the argument text and argv below only points into them. The list
        // must not grow or change once the pointers are taken, and it has to live until the exec.
        QList<QByteArray> argumentBytes{path};
        for (const QString& argument : arguments)
            argumentBytes.append(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& argument : argumentBytes)
            argv.push_back(argument.data());
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        int master = -1;
        // The child gets the new terminal as its standard input, output and error, so the text of
        // both output streams arrives at `master` in the order it was written.
        const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
        if (child < 0)
            return {};
        if (child == 0) {
            ::unsetenv("COLUMNS");
            ::unsetenv("NO_COLOR");
            // Runs after the two unsetenv calls, so a row that passes NO_COLOR=1 gets it back. If
            // the program cannot be executed the child leaves with 127, which the caller sees as
            // an unexpected status. It leaves through _exit, so none of the test program's own
            // cleanup runs twice.
            for (const auto& [name, value] : variables)
                ::setenv(name.constData(), value.constData(), 1);
            ::execv(path.constData(), argv.data());
            ::_exit(127);
        }
        QByteArray output;
        char buffer[4096];
        // The loop ends on 0 and on -1 alike, because Linux reports an error and not an end of
        // file when the last user of the terminal is gone. Reading has to come before waitpid: a
        // child with more output than the terminal buffers would block and never exit.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            output.append(buffer, n);
        ::close(master);
        int status = 0;
        // Ended by a signal, the child has no exit code, and the default Result with status -1 is
        // returned without the output.
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return {};
        return {WEXITSTATUS(status), QString::fromUtf8(output), QString()};
    }

    void writeFixture() const {
        CatalogPersistence::save(fixtureCatalog(), catalogFile());
        CatalogPersistence::save(fixtureLibrary(), libraryFile());
    }

private slots:
    void init() {
        QVERIFY(m_home.isValid());
        // Each test starts from an empty home with the fixture data folder.
        for (const QFileInfo& entry :
             QDir(m_home.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            // A link to a folder is removed as a link. Descending into it would delete what it
            // points to.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        writeFixture();
    }

    void version() {
        // The expected line is joined from literals at compile time, so TOOLGROVE_VERSION has to
        // be the same string literal that the program is built with. The comparison is exact, with
        // one line break at the end.
        const Result result = run({u"--version"_s});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, u"toolgrove " TOOLGROVE_VERSION "\n"_s);
    }

    void what_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // Has two meanings: an empty text demands that standard error is empty, any other text has
        // to be in standard error and must not be in standard output.
        QTest::addColumn<QString>("message");

        // The short form shows name, purpose, category, source and where the description comes
        // from, but not the path, which is left to --long.
        QTest::newRow("found") << QStringList{u"what"_s, u"ls"_s} << 0
                               << QStringList{u"ls"_s, u"列出目录内容"_s, u"文件与目录"_s, u"系统命令"_s, u"内置中文释义"_s}
                               << QStringList{u"/bin/ls"_s} << QString();
        QTest::newRow("note wins") << QStringList{u"what"_s, u"git"_s} << 0 << QStringList{gitNote, u"我的中文说明"_s}
                                   << QStringList{u"分布式"_s, u"内置中文释义"_s} << QString();
        QTest::newRow("not installed") << QStringList{u"what"_s, u"nosuch"_s} << 1 << QStringList{} << QStringList{}
                                       << u"nosuch"_s;
        // The command that exists is still answered in full. The status becomes 1 as soon as one
        // of the names is missing.
        QTest::newRow("one of two missing") << QStringList{u"what"_s, u"ls"_s, u"nosuch"_s} << 1
                                            << QStringList{u"列出目录内容"_s} << QStringList{} << u"nosuch"_s;
        QTest::newRow("names compare exactly") << QStringList{u"what"_s, u"LS"_s} << 1 << QStringList{}
                                               << QStringList{} << u"LS"_s;
        QTest::newRow("long") << QStringList{u"what"_s, u"--long"_s, u"curl"_s} << 0
                              << QStringList{u"/usr/bin/curl"_s, u"网络排查"_s, u"/usr/share/man/man1/curl.1.gz"_s}
                              << QStringList{} << QString();
        QTest::newRow("long: builtin") << QStringList{u"what"_s, u"-l"_s, u"cd"_s} << 0
                                       << QStringList{u"Shell 内建命令，无独立可执行文件。"_s, u"本机未找到此命令的手册。"_s}
                                       << QStringList{} << QString();
        QTest::newRow("long: examples") << QStringList{u"what"_s, u"-l"_s, u"mytool"_s} << 0
                                        << QStringList{u"示例"_s, u"生成报告（我的示例）"_s,
                                                       u"mytool --report out.txt"_s}
                                        << QStringList{} << QString();
        // Here the short form's rule is turned round: the long form shows the summary as well as
        // the note that replaces it. For zstd it names both the category the user chose and the
        // automatic one.
        QTest::newRow("long: note and override") << QStringList{u"what"_s, u"-l"_s, u"git"_s, u"zstd"_s} << 0
                                                 << QStringList{gitNote, u"Git 分布式版本控制系统"_s,
                                                                u"文本与数据（自己指定，自动分类为文件与目录）"_s}
                                                 << QStringList{} << QString();
    }

    void what() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(QString, message);

        const Result result = run(arguments);
        QCOMPARE(result.status, status);
        for (const QString& text : shown)
            QVERIFY2(result.out.contains(text), qPrintable(text + u" missing from\n"_s + result.out));
        for (const QString& text : hidden)
            QVERIFY2(!result.out.contains(text), qPrintable(text + u" shown in\n"_s + result.out));
        // A message has to go to standard error alone, so that output sent into a file or another
        // program holds nothing but answers.
        if (message.isEmpty()) {
            QCOMPARE(result.err, QString());
        } else {
            QVERIFY(result.err.contains(message));
            QVERIFY(!result.out.contains(message));
        }
    }

    void whatJson() {
        // The missing name stands between the two that exist, which shows that it neither ends the
        // answer nor leaves a gap: the records come in the order asked, git and then cd.
        const Result result = run({u"what"_s, u"--json"_s, u"git"_s, u"nosuch"_s, u"cd"_s});
        QCOMPARE(result.status, 1);
        const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(document.value(u"missing"_s).toArray(), QJsonArray{u"nosuch"_s});
        const QJsonArray commands = document.value(u"commands"_s).toArray();
        QCOMPARE(jsonNames(commands), (QStringList{u"git"_s, u"cd"_s}));

        const QJsonObject git = commands[0].toObject();
        // purpose is the text shown to the user and so holds the note, while summary keeps the
        // catalog's own text beneath it.
        QCOMPARE(git.value(u"purpose"_s).toString(), gitNote);
        QCOMPARE(git.value(u"summary"_s).toString(), u"Git 分布式版本控制系统"_s);
        QCOMPARE(git.value(u"descriptionSource"_s).toString(), u"我的中文说明"_s);
        QCOMPARE(git.value(u"favorite"_s).toBool(), true);
        QCOMPARE(git.value(u"paths"_s).toArray(), QJsonArray{u"/usr/bin/git"_s});
        QCOMPARE(git.value(u"category"_s).toString(), u"development"_s);

        // Every key is there for every record, also when its value is empty.
        const QJsonObject cd = commands[1].toObject();
        // git has a path and a note and cd has neither, so a writer that left out empty values
        // would give the two different keys. QJsonObject returns its keys sorted, so their order
        // in the document plays no part.
        QCOMPARE(cd.keys(), git.keys());
        // isNull is true for a written null and false for a key that is absent, so this asks for
        // the key with the value null.
        QVERIFY(cd.value(u"manualPath"_s).isNull());
        QVERIFY(cd.value(u"note"_s).isNull());
        QCOMPARE(cd.value(u"source"_s).toString(), u"Shell 内建"_s);
    }

    // The examples of the library and the user's own, each with its Chinese line; no catalog needed.
    void examples() {
        // The expected texts come from the same bundled library that the program uses. Rewording
        // an example there does not break the test, but removing all examples for tar does.
        const QList<Reference::Example> tar = Reference::bundled().value(u"tar"_s).examples;
        QVERIFY(!tar.isEmpty());
        const Result result = run({u"eg"_s, u"tar"_s, u"mytool"_s});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.err, QString());
        QVERIFY(!result.out.contains(u'\x1b')); // not a terminal
        QVERIFY(result.out.startsWith(u"tar  "_s + Reference::bundled().value(u"tar"_s).summary + u'\n'));
        // Looks for at most the first five examples, and mid() copes with a shorter list. The text
        // searched for pins the layout too: the summary indented by two blanks, the command line
        // beneath it by four.
        for (const Reference::Example& example : tar.mid(0, 5)) {
            QVERIFY2(result.out.contains(u"\n  "_s + example.summary + u"\n    "_s + example.line + u'\n'),
                     qPrintable(result.out));
        }
        // The two line breaks in front mean one blank line between commands. mytool has no purpose
        // to show, so its heading is the bare name.
        QVERIFY(result.out.contains(u"\n\nmytool\n  生成报告（我的示例）\n    mytool --report out.txt\n"_s));

        const Result missing = run({u"eg"_s, u"mytool"_s, u"nosuch"_s});
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.out.contains(u"mytool --report out.txt"_s));
        QCOMPARE(missing.err, u"toolgrove：“nosuch” 还没有用法示例。\n"_s);

        // With --json a missing name goes into the document and standard error stays empty, unlike
        // the plain form above. The status is 1 in both.
        const Result json = run({u"eg"_s, u"--json"_s, u"mytool"_s, u"nosuch"_s, u"tar"_s});
        QCOMPARE(json.status, 1);
        QCOMPARE(json.err, QString());
        const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(document.value(u"missing"_s).toArray(), QJsonArray{u"nosuch"_s});
        const QJsonArray commands = document.value(u"commands"_s).toArray();
        QCOMPARE(jsonNames(commands), (QStringList{u"mytool"_s, u"tar"_s}));
        QCOMPARE(commands[0].toObject().value(u"examples"_s).toArray(),
                 (QJsonArray{QJsonObject{
                     {u"line"_s, u"mytool --report out.txt"_s}, {u"summary"_s, u"生成报告"_s}, {u"own"_s, true}}}));
        QVERIFY(commands[0].toObject().value(u"purpose"_s).isNull());
        const QJsonObject first = commands[1].toObject().value(u"examples"_s).toArray().at(0).toObject();
        QCOMPARE(first.value(u"line"_s).toString(), tar.first().line);
        QCOMPARE(first.value(u"own"_s).toBool(), false);
    }

    // A command line too long for the terminal goes on over lines ending in " \", so that the lines
    // copied together still run as the one command.
    void longExampleLinesContinue() {
        LibraryState library = fixtureLibrary();
        // 77 characters, while 36 columns less the indent of four leave 32, so at least three
        // lines are needed. The quoted argument holds a blank, which looks like a place to break
        // but is none.
        const QString line = u"mytool --input 'data/in put.txt' --output=out/report.txt --format=markdown -v"_s;
        library.examples.insert(u"mytool"_s, {{line, u"按指定格式生成报告，并把过程详细地打印出来以便排查问题"_s}});
        CatalogPersistence::save(library, libraryFile());
        const int width = 36;
        const Result result = run({u"eg"_s, u"mytool"_s}, {{u"COLUMNS"_s, QString::number(width)}});
        QCOMPARE(result.status, 0);
        QStringList commandLines;
        for (const QString& shown : result.out.split(u'\n', Qt::SkipEmptyParts)) {
            QVERIFY2(DisplayWidth::of(shown) <= width, qPrintable(shown));
            // Four blanks at the start mark a command line. The example's description is indented
            // by two and is therefore checked for its width but not collected.
            if (shown.startsWith(u"    "_s))
                commandLines.append(shown.trimmed());
        }
        QVERIFY(commandLines.size() > 2);
        QString joined;
        for (qsizetype i = 0; i < commandLines.size(); ++i) {
            const bool last = i == commandLines.size() - 1;
            QCOMPARE(commandLines[i].endsWith(u" \\"_s), !last);
            // Drops the blank and the backslash from every line but the last and puts one blank
            // between the lines, as the shell's own joining would leave the words. "ls -l \"
            // followed by "/tmp" gives "ls -l /tmp".
            joined += (i ? u" "_s : QString()) + (last ? commandLines[i] : commandLines[i].chopped(2));
        }
        QCOMPARE(joined, line);
        QVERIFY(result.out.contains(u"'data/in put.txt'"_s)); // never broken inside quotes
    }

    void listing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");

        const QString list = u"list"_s;
        const QString search = u"search"_s;
        // The order is part of what is compared, here and in every row below. These names are in
        // neither alphabetical order nor the order of the catalog, so a listing that skipped the
        // ranking would fail.
        QTest::newRow("everything, recommended order")
            << QStringList{list}
            << QStringList{u"curl"_s, u"git"_s, u"ls"_s, u"ffmpeg"_s, u"7z"_s, u"cd"_s, u"mytool"_s, u"zstd"_s};
        // ffmpeg's examples compress videos.
        QTest::newRow("one word") << QStringList{search, u"压缩"_s} << QStringList{u"zstd"_s, u"7z"_s, u"ffmpeg"_s};
        QTest::newRow("every word must match") << QStringList{search, u"快速"_s, u"压缩"_s} << QStringList{u"zstd"_s};
        QTest::newRow("upper case") << QStringList{search, u"GIT"_s} << QStringList{u"git"_s};
        QTest::newRow("the note is searched") << QStringList{search, u"提交"_s} << QStringList{u"git"_s};
        // The note replaces the summary for searching as well as for showing, so git is not found
        // by a word that stands only in its summary.
        QTest::newRow("the summary under a note is not") << QStringList{search, u"分布式"_s} << QStringList{};
        // The label reads "Homebrew / 本地": the search ignores upper and lower case and is
        // satisfied with a part of the label. The row for --source below shows the same for a part
        // of it.
        QTest::newRow("source label") << QStringList{search, u"homebrew"_s} << QStringList{u"7z"_s};
        // Finds zstd by the title of the category the user chose. Its automatic category, files,
        // would not match.
        QTest::newRow("category title") << QStringList{search, u"文本与数据"_s} << QStringList{u"zstd"_s};
        QTest::newRow("category filter") << QStringList{list, u"--category"_s, u"files"_s}
                                         << QStringList{u"ls"_s, u"7z"_s};
        QTest::newRow("category by title") << QStringList{list, u"--category"_s, u"文本与数据"_s}
                                           << QStringList{u"zstd"_s};
        QTest::newRow("source filter") << QStringList{list, u"--source"_s, u"本地"_s} << QStringList{u"7z"_s};
        QTest::newRow("favorites") << QStringList{list, u"--favorites"_s} << QStringList{u"git"_s, u"ls"_s};
        QTest::newRow("group") << QStringList{list, u"--group"_s, u"日常"_s} << QStringList{u"ls"_s, u"zstd"_s};
        // Filters are combined so that a command has to pass all of them: the favorites git and ls
        // and the group's ls and zstd have just ls in common. In the next row the word alone would
        // find ls and cd, and the category leaves cd.
        QTest::newRow("favorites in a group") << QStringList{list, u"--favorites"_s, u"--group"_s, u"日常"_s}
                                              << QStringList{u"ls"_s};
        QTest::newRow("words and a filter") << QStringList{search, u"目录"_s, u"--category"_s, u"shell"_s}
                                            << QStringList{u"cd"_s};
        QTest::newRow("limit") << QStringList{list, u"-n"_s, u"2"_s} << QStringList{u"curl"_s, u"git"_s};
        // An unknown source is an empty result with status 1, whereas an unknown category or group
        // is a usage error with status 2, as usageErrors_data expects.
        QTest::newRow("no such source") << QStringList{list, u"--source"_s, u"不存在的来源"_s} << QStringList{};
    }

    // The table, the names and the JSON document list the same commands, and the exit status says
    // whether any matched. Related commands, listed when few match, follow under their heading.
    void listing() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        const int status = names.isEmpty() ? 1 : 0;

        const Result table = run(arguments);
        QCOMPARE(table.status, status);
        // Takes what stands before the heading of the related commands. If there is no heading,
        // section() returns the whole text.
        QCOMPARE(firstColumn(table.out.section(u"相关命令"_s, 0, 0)), names);

        const Result plain = run(arguments + QStringList{u"--names"_s});
        QCOMPARE(plain.status, status);
        // With --names related commands are left out, since a list of bare names could not mark
        // them as such.
        QCOMPARE(plain.out.split(u'\n', Qt::SkipEmptyParts), names);

        const Result json = run(arguments + QStringList{u"--json"_s});
        QCOMPARE(json.status, status);
        QJsonParseError error;
        const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QStringList listed = jsonNames(document.value(u"commands"_s).toArray());
        // The related commands stand at the end of the same array and `related` counts them, so
        // cutting off that many leaves the matches. toInteger() gives 0 if the key is absent,
        // which leaves the array whole.
        QCOMPARE(listed.first(listed.size() - document.value(u"related"_s).toInteger()), names);
        // The total may be larger than the list when a limit cuts it: with -n 2 two names are
        // listed although more matched. So just a lower bound is checked.
        QVERIFY(document.value(u"total"_s).toInteger() >= names.size());
    }

    // No command holds both words: the one that holds the rarer is listed as related, and the
    // status still says that nothing matched.
    void relatedCommandsWhenNothingMatches() {
        // In the fixture 传输 stands in one summary, curl's, while 目录 stands in those of cd and ls.
        // That makes 传输 the rarer word and curl the first related command.
        const QStringList arguments{u"search"_s, u"传输"_s, u"目录"_s};
        const Result table = run(arguments);
        QCOMPARE(table.status, 1);
        QVERIFY(table.out.startsWith(u"相关命令\n"_s));
        // Drops the heading line, whose presence was checked just before, so sliced(1) has an
        // entry to skip.
        const QStringList related = firstColumn(table.out).sliced(1);
        QCOMPARE(related.value(0), u"curl"_s);
        QCOMPARE(table.err, u"toolgrove：没有完全匹配的命令，列出了相关命令。\n"_s);

        const Result json = run(arguments + QStringList{u"--json"_s});
        QCOMPARE(json.status, 1);
        const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
        // total counts full matches and so is 0, while `related` equals the length of the whole
        // list. A reader of the document can tell from the two that nothing really matched.
        QCOMPARE(document.value(u"total"_s).toInteger(), 0);
        QCOMPARE(document.value(u"related"_s).toInteger(), related.size());
        QCOMPARE(jsonNames(document.value(u"commands"_s).toArray()), related);
        QCOMPARE(run(arguments + QStringList{u"--names"_s}).out, QString());
    }

    void orderByUse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");
        // zstd leads with 9 uses, then cd and git with 4 each, in the order of their names. The
        // five without a count follow as they do in the plain listing: curl, ls, ffmpeg, 7z,
        // mytool.
        QTest::newRow("list") << QStringList{u"list"_s} << QStringList{u"zstd"_s, u"cd"_s,     u"git"_s, u"curl"_s,
                                                                       u"ls"_s,   u"ffmpeg"_s, u"7z"_s,  u"mytool"_s};
        QTest::newRow("words") << QStringList{u"search"_s, u"压缩"_s} << QStringList{u"zstd"_s, u"7z"_s, u"ffmpeg"_s};
        QTest::newRow("a filter") << QStringList{u"list"_s, u"--group"_s, u"日常"_s} << QStringList{u"zstd"_s, u"ls"_s};
    }

    // With the counts of 我常用的 the most used come first, equal counts in the order of their names;
    // without the counts the option says where to turn them on.
    void orderByUse() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        const QStringList used = arguments + QStringList{u"--order"_s, u"used"_s, u"--names"_s};
        // At this point init has made a data folder without usage counts, so the option has
        // nothing to sort by and is refused as a usage error.
        const Result off = run(used);
        QCOMPARE(off.status, 2);
        QVERIFY2(off.err.contains(u"我常用的"_s), qPrintable(off.err));

        ScanRecords::startUsage(dataFolder());
        UsageCounts usage;
        // "not-installed" has the highest count but no record in the catalog. It must not appear:
        // counts order the commands found and add none.
        usage.counts = {{u"zstd"_s, 9}, {u"git"_s, 4}, {u"cd"_s, 4}, {u"not-installed"_s, 20}};
        QVERIFY(ScanRecords::writeUsage(dataFolder(), usage));
        const Result on = run(used);
        QCOMPARE(on.status, 0);
        QCOMPARE(on.out.split(u'\n', Qt::SkipEmptyParts), names);
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");

        QTest::newRow("unknown subcommand") << QStringList{u"frobnicate"_s} << u"frobnicate"_s;
        QTest::newRow("unknown option first") << QStringList{u"--bogus"_s} << u"--bogus"_s;
        QTest::newRow("what without a name") << QStringList{u"what"_s} << u"缺少参数"_s;
        QTest::newRow("eg without a name") << QStringList{u"eg"_s} << u"缺少参数"_s;
        QTest::newRow("search without words") << QStringList{u"search"_s} << u"缺少参数"_s;
        // Here an argument is given but holds nothing to search for, which has a message of its
        // own, different from the one for a missing argument.
        QTest::newRow("search of blanks") << QStringList{u"search"_s, u"  "_s} << u"空白"_s;
        QTest::newRow("list with words") << QStringList{u"list"_s, u"git"_s} << u"多出"_s;
        // --limit is a real option, but of other subcommands. The error shows that options are
        // checked against the subcommand in use.
        QTest::newRow("option of another subcommand") << QStringList{u"what"_s, u"--limit"_s, u"3"_s, u"ls"_s}
                                                      << u"未知选项 “--limit”"_s;
        QTest::newRow("option without its value") << QStringList{u"list"_s, u"--category"_s} << u"缺少取值"_s;
        QTest::newRow("limit zero") << QStringList{u"list"_s, u"--limit"_s, u"0"_s} << u"--limit"_s;
        QTest::newRow("limit not a number") << QStringList{u"list"_s, u"--limit"_s, u"x"_s} << u"--limit"_s;
        // Category names are compared exactly, so "Files" is refused although files exists.
        QTest::newRow("unknown category") << QStringList{u"list"_s, u"--category"_s, u"Files"_s} << u"Files"_s;
        // The message lists the groups that do exist, in the order of the library. The text looked
        // for is the beginning of that list.
        QTest::newRow("unknown group") << QStringList{u"list"_s, u"--group"_s, u"无此组"_s} << u"日常、网络排查"_s;
        QTest::newRow("json and names") << QStringList{u"list"_s, u"--json"_s, u"--names"_s} << u"只能选一个"_s;
        QTest::newRow("unknown shell") << QStringList{u"completion"_s, u"tcsh"_s} << u"tcsh"_s;
        QTest::newRow("import without a file") << QStringList{u"import"_s} << u"缺少参数"_s;
        QTest::newRow("mistyped subcommand") << QStringList{u"serch"_s, u"git"_s} << u"你是不是想用 “search”"_s;
        QTest::newRow("swapped letters") << QStringList{u"lsit"_s} << u"你是不是想用 “list”"_s;
        QTest::newRow("help of a mistyped subcommand") << QStringList{u"help"_s, u"exprot"_s}
                                                       << u"你是不是想用 “export”"_s;
        QTest::newRow("help of two subcommands") << QStringList{u"help"_s, u"what"_s, u"list"_s} << u"多出"_s;
        // A suggestion is looked for among the options too, and its text includes the two dashes,
        // ready to be typed.
        QTest::newRow("mistyped option") << QStringList{u"list"_s, u"--favourites"_s}
                                         << u"你是不是想用 “--favorites”"_s;
    }

    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Result result = run(arguments);
        QCOMPARE(result.status, 2);
        // Nothing may reach standard output, so a script that captures it does not take an error
        // text for a result.
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // A word far from every subcommand gets no guess.
        if (arguments.first() == u"frobnicate"_s)
            QVERIFY(!result.err.contains(u"你是不是"_s));
    }

    void helpIsChinese_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("program") << QStringList{u"--help"_s} << u"退出码"_s;
        QTest::newRow("subcommand") << QStringList{u"search"_s, u"--help"_s} << u"--favorites"_s;
        QTest::newRow("help") << QStringList{u"help"_s} << u"退出码"_s;
        QTest::newRow("help of a subcommand") << QStringList{u"help"_s, u"search"_s} << u"--favorites"_s;
    }

    void helpIsChinese() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const Result result = run(arguments);
        QCOMPARE(result.status, 0);
        // The usage line may be the first line or follow an introduction, and in either case it
        // has to start a line. Help that was asked for ends with status 0 and goes to standard
        // output.
        QVERIFY(result.out.startsWith(u"用法："_s) || result.out.contains(u"\n用法："_s));
        QVERIFY(result.out.contains(expected));
    }

    // A library file that cannot be read ends every command before anything is written.
    void damagedLibrary_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("what") << QStringList{u"what"_s, u"ls"_s};
        QTest::newRow("list") << QStringList{u"list"_s};
        QTest::newRow("scan") << QStringList{u"scan"_s};
        QTest::newRow("export") << QStringList{u"export"_s, m_home.filePath(u"out.json"_s)};
        QTest::newRow("import") << QStringList{u"import"_s, m_home.filePath(u"package.json"_s)};
    }

    void damagedLibrary() {
        QFETCH(QStringList, arguments);
        // Cut off in the middle of an array, as a half-written file would be. The same bytes are
        // looked for after the run, so the program must neither repair nor replace them.
        const QByteArray damaged = "{\"favorites\": [\"git\", ";
        CatalogPersistence::writeAtomically(libraryFile(), damaged);
        // The package is a valid one, so an import that fails here fails because of the library
        // and not because of its input.
        CatalogPersistence::writeAtomically(m_home.filePath(u"package.json"_s),
                                            "{\"version\":1,\"commands\":{\"ls\":{\"summary\":\"x\"}}}");
        const QByteArray catalog = fileBytes(catalogFile());
        // Both folders are listed, so a lock file, a cache or temporary file in the data folder
        // and an exported out.json beside it would each show up as a difference.
        const QStringList before = entries(m_home.path()) + entries(dataFolder());

        const Result result = run(arguments);
        QCOMPARE(result.status, 2);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.contains(u"分组数据读取失败，原文件已保留：文件 “%1” 的内容无效："_s.arg(libraryFile())),
                 qPrintable(result.err));
        QCOMPARE(fileBytes(libraryFile()), damaged);
        QCOMPARE(fileBytes(catalogFile()), catalog);
        QCOMPARE(entries(m_home.path()) + entries(dataFolder()), before);
    }

    void importPackage_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        // "new" is not in the catalog and its note is taken all the same: a library may describe
        // commands that this machine does not have.
        QTest::newRow("merged") << QByteArray("{\"version\":1,\"commands\":{\"ls\":{\"summary\":\"我的 ls\"},"
                                              "\"zstd\":{\"category\":\"media\"},\"new\":{\"summary\":\"未装的命令\"}}}")
                                << 0 << u"说明库已合并。同名说明以导入内容为准；收藏和分组保持不变。"_s;
        QTest::newRow("other version") << QByteArray("{\"version\":2,\"commands\":{}}") << 2
                                       << u"导入失败，原说明保留：不支持此说明库版本。"_s;
        // The package also holds a valid entry for ls. One invalid name rejects all of it, so the
        // library's bytes have to stay as they were.
        QTest::newRow("name with a slash")
            << QByteArray("{\"version\":1,\"commands\":{\"/bin/ls\":{\"summary\":\"x\"},\"ls\":{\"summary\":\"y\"}}}") << 2
            << u"导入失败，原说明保留：说明库包含无效命令名或超过 2,000 字的说明。"_s;
        QTest::newRow("not JSON") << QByteArray("version: 1") << 2 << u"导入失败，原说明保留："_s;
        QTest::newRow("a summary that is not text")
            << QByteArray("{\"version\":1,\"commands\":{\"ls\":{},\"git\":{\"summary\":5}}}") << 2
            << u"导入失败，原说明保留：命令 “git” 的条目有误：键 “summary” 的值类型不正确。"_s;
        // Blanks are no valid JSON either, so getting the message about the size shows that the
        // size is checked before the content is parsed.
        QTest::newRow("one byte over 5 MB") << QByteArray(5'000'001, ' ') << 2
                                            << u"导入失败，原说明保留：说明库不能超过 5 MB。"_s;
    }

    void importPackage() {
        QFETCH(QByteArray, package);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString path = m_home.filePath(u"package.json"_s);
        CatalogPersistence::writeAtomically(path, package);
        const QByteArray before = fileBytes(libraryFile());

        const Result result = run({u"import"_s, path});
        QCOMPARE(result.status, status);
        QVERIFY2((result.out + result.err).contains(message), qPrintable(result.out + result.err));
        const LibraryState library = CatalogPersistence::load<LibraryState>(libraryFile());
        if (status != 0) {
            QCOMPARE(fileBytes(libraryFile()), before);
            return;
        }
        // The merge adds to what is there: git's note, the favorites, the groups and the examples
        // come from the fixture unchanged, while zstd's category goes from text to media because
        // the import wins.
        LibraryState expected = fixtureLibrary();
        expected.notes.insert(u"ls"_s, u"我的 ls"_s);
        expected.notes.insert(u"new"_s, u"未装的命令"_s);
        expected.categories.insert(u"zstd"_s, CommandCategory::media);
        QCOMPARE(library, expected);
        // A new process has to see the merged note, now in place of the catalog's summary for ls.
        QVERIFY(run({u"what"_s, u"ls"_s}).out.contains(u"我的 ls"_s));
    }

    void importMissingFile() {
        const Result result = run({u"import"_s, m_home.filePath(u"absent.json"_s)});
        QCOMPARE(result.status, 2);
        QVERIFY(result.err.contains(u"导入失败，原说明保留：无法读取文件"_s));
    }

    // What one machine exports, another imports: notes and overrides arrive, nothing else.
    void exportThenImport() {
        const QString package = m_home.filePath(u"我的命令说明.json"_s);
        QCOMPARE(run({u"export"_s, package}).status, 0);
        const Result toStandardOutput = run({u"export"_s, u"-"_s});
        QCOMPARE(toStandardOutput.status, 0);
        // Exporting to "-" and to a file has to give the same bytes, with nothing added around the
        // document on standard output.
        QCOMPARE(toStandardOutput.out.toUtf8(), fileBytes(package));

        // Plays the part of the second machine: its library is gone and only a catalog is put
        // back, so whatever the library holds afterwards came through the package.
        QDir(dataFolder()).removeRecursively();
        CatalogPersistence::save(fixtureCatalog(), catalogFile());
        const Result imported = run({u"import"_s, u"-"_s}, {}, fileBytes(package));
        QCOMPARE(imported.status, 0);

        // Built up from an empty library, so favorites or groups that slipped into the package
        // would make the comparison fail.
        LibraryState expected;
        expected.notes = fixtureLibrary().notes;
        expected.categories = fixtureLibrary().categories;
        expected.examples = fixtureLibrary().examples;
        QCOMPARE(CatalogPersistence::load<LibraryState>(libraryFile()), expected);
    }

    // Several imports at the same moment, each a separate program: every note arrives, and what the
    // library held before stays.
    void concurrentImportsLoseNothing_data() {
        QTest::addColumn<bool>("existingLibrary");
        QTest::newRow("no library yet") << false;
        QTest::newRow("an existing library") << true;
    }
    void concurrentImportsLoseNothing() {
        QFETCH(bool, existingLibrary);
        if (!existingLibrary)
            QVERIFY(QFile::remove(libraryFile()));
        const LibraryState before = existingLibrary ? fixtureLibrary() : LibraryState();
        constexpr int importers = 4;
        constexpr int notesEach = 1000;
        // QProcess can be neither copied nor moved, so the vector holds pointers to them. When it
        // grows, the processes themselves stay where they are.
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < importers; ++i) {
            const QString package = m_home.filePath(u"package%1.json"_s.arg(i));
            CatalogPersistence::writeAtomically(package, notesPackage(u"p%1-"_s.arg(i), notesEach));
            // Does not wait for the import, so all four overlap while they read, merge and write
            // the same library. Waiting here would turn them into a sequence that proves nothing
            // about losses.
            start(*processes.emplace_back(std::make_unique<QProcess>()), {u"import"_s, package});
        }
        for (const auto& process : processes) {
            const Result result = finished(*process);
            QVERIFY2(result.status == 0, qPrintable(result.err));
        }
        const LibraryState after = CatalogPersistence::load<LibraryState>(libraryFile());
        // With the fixture library this is 1 + 4 × 1000 = 4001 notes, without it 4000. An import
        // that overwrote the result of another would leave about a thousand too few.
        QCOMPARE(after.notes.size(), before.notes.size() + importers * notesEach);
        QCOMPARE(after.favorites, before.favorites);
        QCOMPARE(after.groups, before.groups);
    }

    // The window saves each of its changes while terminal imports run: neither loses the other's.
    void windowAndImportsLoseNothing() {
        GroveStore::Environment environment;
        // The store gets no folders to scan and a scan that returns the fixture, so it does not
        // look through the machine. It works on the same data folder as the imports and saves to
        // it from this process.
        environment.defaultDirectories = [] { return QStringList(); };
        environment.scan = [](const auto&...) { return fixtureCatalog(); };
        auto store = std::make_unique<GroveStore>(nullptr, dataFolder(), environment);

        constexpr int importers = 3;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < importers; ++i) {
            const QString package = m_home.filePath(u"package%1.json"_s.arg(i));
            CatalogPersistence::writeAtomically(package, notesPackage(u"p%1-"_s.arg(i), 1000));
            start(*processes.emplace_back(std::make_unique<QProcess>()), {u"import"_s, package});
        }
        const auto running = [&] {
            return std::any_of(processes.cbegin(), processes.cend(),
                               [](const auto& process) { return process->state() != QProcess::NotRunning; });
        };
        QSet<QString> favorites = fixtureLibrary().favorites;
        // At least 20 changes are made even if the imports end at once, and at most 2,000 if they
        // take long. In between the loop goes on while an import runs, so that saves of both sides
        // overlap.
        for (int i = 0; i < 2'000 && (i < 20 || running()); ++i) {
            // Each name is new, so toggling adds it and never removes one. The set beside it grows
            // in step and becomes the expected value.
            store->toggleFavorite(u"favorite%1"_s.arg(i));
            favorites.insert(u"favorite%1"_s.arg(i));
            // Lets the store handle its own events and lets the QProcess objects notice that their
            // programs have ended. Without it running() would go on reporting old states.
            QCoreApplication::processEvents();
        }
        for (const auto& process : processes)
            QCOMPARE(finished(*process).status, 0);
        QVERIFY(!store->error());

        const LibraryState saved = CatalogPersistence::load<LibraryState>(libraryFile());
        QCOMPARE(saved.notes.size(), fixtureLibrary().notes.size() + importers * 1000);
        QCOMPARE(saved.favorites, favorites);
        // Waits for a while instead of comparing once, since the store takes in the last change to
        // the file through the event loop, which runs during the wait.
        QTRY_COMPARE(store->library(), saved); // the window shows what the imports added
        store.reset();
    }

    // A package that comes through a pipe is read to its end, however it is cut; a named pipe (what
    // <(…) gives) is read as standard input is.
    void importReadsAllOfAPipe_data() {
        QTest::addColumn<int>("notes");
        QTest::addColumn<bool>("pause");
        QTest::addColumn<bool>("named");
        // The package has to be longer than the 100 bytes sent first, and 50 notes are well above
        // that. Even 20,000 notes stay below the import limit of 5 MB.
        QTest::newRow("the rest comes after a pause") << 50 << true << false;
        QTest::newRow("more than a pipe holds at once") << 20'000 << false << false;
        QTest::newRow("a named pipe") << 20'000 << false << true;
    }
    void importReadsAllOfAPipe() {
        QFETCH(int, notes);
        QFETCH(bool, pause);
        QFETCH(bool, named);
        // Starts from no library, so the number of notes afterwards is exactly what the package
        // held. A reader that stopped early would leave fewer, or none.
        QVERIFY(QFile::remove(libraryFile()));
        const QByteArray package = notesPackage(u"n"_s, notes);
        QProcess process;
        if (named) {
            const QString pipe = m_home.filePath(u"package-pipe"_s);
            makePipe(pipe);
            start(process, {u"import"_s, pipe});
            QVERIFY(process.waitForStarted());
            QFile writer(pipe);
            QVERIFY(writer.open(QIODevice::WriteOnly)); // waits for the import to open its end
            QCOMPARE(writer.write(package), package.size());
            // Writes out what the file object still buffers and closes the last writing end. That
            // is what tells the import that the package is complete.
            writer.close();
            process.closeWriteChannel();
            const Result result = finished(process);
            QVERIFY2(result.status == 0, qPrintable(result.err));
            QCOMPARE(CatalogPersistence::load<LibraryState>(libraryFile()).notes.size(), notes);
            return;
        }
        start(process, {u"import"_s, u"-"_s});
        QVERIFY(process.waitForStarted());
        if (pause) {
            process.write(package.first(100));
            // Makes sure that the first 100 bytes are in the pipe before the pause. Otherwise they
            // could wait in the buffer of QProcess and leave together with the rest, and the
            // import would see no gap.
            QVERIFY(process.waitForBytesWritten());
            QThread::msleep(500);
            process.write(package.sliced(100));
        } else {
            process.write(package);
        }
        // The end of the input follows once everything written above has been passed on, which
        // happens while finished() waits.
        process.closeWriteChannel();
        const Result result = finished(process);
        QVERIFY2(result.status == 0, qPrintable(result.err));
        QCOMPARE(CatalogPersistence::load<LibraryState>(libraryFile()).notes.size(), notes);
    }

    // Output that cannot be written is a failure, said in Chinese, never a success.
    void failedWritesAreReported_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closed"); // standard output closed, else the full device
        QTest::newRow("export to a full device") << QStringList{u"export"_s, u"-"_s} << false;
        QTest::newRow("list to a full device") << QStringList{u"list"_s} << false;
        QTest::newRow("what --json to a full device") << QStringList{u"what"_s, u"--json"_s, u"git"_s} << false;
        QTest::newRow("help to a full device") << QStringList{u"--help"_s} << false;
        QTest::newRow("list, output closed") << QStringList{u"list"_s, u"--names"_s} << true;
        QTest::newRow("export, output closed") << QStringList{u"export"_s, u"-"_s} << true;
    }
    void failedWritesAreReported() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closed);
        QProcess process;
        // The modifier runs in the child between fork and exec, where few calls are allowed, and
        // close is one of them. The program then starts without a standard output, which differs
        // from one that cannot take the data: every write to /dev/full fails for lack of space.
        if (closed)
            process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        else
            process.setStandardOutputFile(u"/dev/full"_s);
        start(process, arguments);
        const Result result = finished(process);
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(closed ? u"无法写入标准输出：标准输出已关闭。"_s
                                            : u"无法写入标准输出：磁盘空间不足。"_s),
                 qPrintable(result.err));
        // Nothing is left behind but the data files (a listing also makes the catalog's cache).
        QStringList left = entries(dataFolder());
        // removeOne does nothing if the name is absent, so the rows that make no cache or no lock
        // file pass as well. Anything else that is left, such as a temporary file, makes the
        // comparison fail.
        left.removeOne(CatalogCache::fileName);
        left.removeOne(DataFolderLock::fileName);
        QCOMPARE(left, (QStringList{u"catalog.json"_s, u"library.json"_s}));
    }

    // What export is given to write to: only a regular file is replaced, only in a folder that
    // exists; leaving notes out is said and ends with status 1.
    void exportDestinations_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("a pipe") << u"pipe"_s << 2 << u"不是普通文件（例如管道、套接字或设备）"_s;
        QTest::newRow("a link to a pipe") << u"link"_s << 2 << u"不是普通文件（例如管道、套接字或设备）"_s;
        QTest::newRow("a folder") << u"folder"_s << 2 << u"这是一个文件夹，不是文件"_s;
        // The %1 stands for the folder that is missing and is filled in by the test, because the
        // path of the temporary folder is not a constant of this table.
        QTest::newRow("missing folders") << u"a/b/out.json"_s << 2 << u"文件夹 “%1” 不存在"_s;
        QTest::newRow("a note left out") << u"out.json"_s << 1
                                         << u"说明库已导出，但部分说明未导出：1 条说明超过 2,000 字，未导出。"_s;
    }
    void exportDestinations() {
        QFETCH(QString, destination);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString path = m_home.filePath(destination);
        if (destination == u"pipe"_s) {
            makePipe(path);
        } else if (destination == u"link"_s) {
            makePipe(m_home.filePath(u"pipe"_s));
            QVERIFY(QFile::link(m_home.filePath(u"pipe"_s), path));
        } else if (destination == u"folder"_s) {
            QVERIFY(QDir().mkpath(path));
        } else if (status == 1) {
            LibraryState library = fixtureLibrary();
            // One character over the limit of 2,000, so this note is left out while git's is
            // exported.
            library.notes.insert(u"ls"_s, u"长"_s.repeated(2'001));
            CatalogPersistence::save(library, libraryFile());
        }

        const Result result = run({u"export"_s, path});
        QCOMPARE(result.status, status);
        const QString expected = message.contains(u"%1"_s) ? message.arg(QFileInfo(path).absolutePath()) : message;
        QVERIFY2(result.err.contains(expected), qPrintable(result.err));
        // The export must not have replaced the pipe, nor the link to it, with a regular file.
        // isPipe follows the link and so covers both.
        if (destination == u"pipe"_s || destination == u"link"_s)
            QVERIFY(isPipe(path));
        // Nor may the export create the missing folders on its way to the error.
        QVERIFY(!QFile::exists(m_home.filePath(u"a"_s)));
        if (status == 1) {
            LibraryState imported;
            // Reads the exported file back into an empty library: git's note alone arrives, so the
            // file is valid although something was left out.
            imported.importDescriptions(fileBytes(path));
            QCOMPARE(imported.notes, fixtureLibrary().notes);
        }
    }

    // A catalog file that cannot be used is said to be damaged and rebuilt, and is kept aside as a
    // damaged library is; what is not a regular file is neither read nor replaced.
    void damagedCatalogIsRebuilt_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << u"json"_s << u"的内容无效：数据不是有效的 JSON"_s;
        QTest::newRow("over the size limit") << u"size"_s << u"：文件超过 100 MB。"_s;
        QTest::newRow("a link to a pipe") << u"pipe"_s << u"：不是普通文件（例如管道、套接字或设备）。"_s;
    }
    void damagedCatalogIsRebuilt() {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QVERIFY(QFile::remove(catalogFile()));
        const QByteArray notJson = R"({"commands": [)";
        if (damage == u"json"_s) {
            CatalogPersistence::writeAtomically(catalogFile(), notJson);
        } else if (damage == u"size"_s) {
            QFile file(catalogFile());
            // One byte over the limit of 100 MB. resize() extends the file without data, so the
            // test uses hardly any disk space.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(100'000'001)); // sparse: nothing is written
        } else {
            makePipe(m_home.filePath(u"pipe"_s));
            QVERIFY(QFile::link(m_home.filePath(u"pipe"_s), catalogFile()));
        }

        // A damaged catalog does not make the command fail: it scans this machine and answers with
        // status 0. What is found depends on the machine, so the checks ask merely for some output
        // and not for certain names.
        const Result result = run({u"list"_s, u"--names"_s});
        QCOMPARE(result.status, 0);
        QVERIFY(!result.out.isEmpty());
        // The wording depends on how far the reading got: a file that was read but is no JSON has
        // invalid content, while one that is too large or no regular file could not be read.
        QVERIFY2(
            result.err.contains(u"命令索引已损坏，正在重新扫描，原文件将另存保留：%1"_s.arg(
                damage == u"json"_s ? u"文件 “%1”"_s.arg(catalogFile()) : u"无法读取文件 “%1”"_s.arg(catalogFile()))),
            qPrintable(result.err));
        QVERIFY2(result.err.contains(reason), qPrintable(result.err));
        // Here the new catalog cannot be saved, because the pipe is left alone. The command still
        // lists what it found and reports the failed save on standard error, and no copy is put
        // aside.
        if (damage == u"pipe"_s) {
            QVERIFY(result.err.contains(u"扫描完成，但缓存保存失败：无法写入文件"_s));
            QVERIFY(isPipe(catalogFile()));
            QVERIFY(!QFile::exists(dataFolder() + u"/catalog.damaged.json"_s));
            return;
        }
        QVERIFY(!CatalogPersistence::load<ScanResult>(catalogFile()).commands.isEmpty());
        const QFileInfo kept(dataFolder() + u"/catalog.damaged.json"_s);
        // The file put aside has the size of the damaged one, while the catalog now loads with
        // commands in it: the old file was kept and a new one written.
        QCOMPARE(kept.size(), damage == u"json"_s ? notJson.size() : 100'000'001);
    }

    // Interrupted saves leave temporary files with names of the program's own; those, and only
    // those, are removed when a command starts.
    void onlyOwnTemporaryFilesAreRemoved() {
        const QStringList own{CatalogPersistence::temporaryName(u"library.json"_s, u"Ab12Cd"_s),
                              CatalogPersistence::temporaryName(u"catalog.json"_s, u"zz99ZZ"_s)};
        // Names that resemble temporary files: the last one even has the same suffix as one of the
        // program's own. They belong to the user and have to survive.
        const QStringList usersOwn{u"library.json.backup"_s, u"library.json.Qx7mZp"_s, u"catalog.json.Ab12Cd"_s};
        for (const QString& name : own + usersOwn)
            CatalogPersistence::writeAtomically(dataFolder() + u'/' + name, "{}");
        QCOMPARE(run({u"what"_s, u"ls"_s}).status, 0);
        // The lock file is the one thing that the command adds. Since `what` makes no cache of the
        // catalog, none is expected here, unlike after a listing.
        QStringList expected = usersOwn + QStringList{u".toolgrove.lock"_s, u"catalog.json"_s, u"library.json"_s};
        expected.sort();
        QCOMPARE(entries(dataFolder()), expected);
    }

    // A merge that cannot be saved says that the user's data was not saved, and where.
    void importThatCannotBeSavedSaysSo() {
        QDir(dataFolder()).removeRecursively();
        // A regular file in the place of the folder makes creating it impossible for every user.
        // Removed write permissions would not stop the tests when they run as root.
        CatalogPersistence::writeAtomically(dataFolder(), "a file where the data folder belongs");
        const QString package = m_home.filePath(u"package.json"_s);
        CatalogPersistence::writeAtomically(package, notesPackage(u"n"_s, 3));
        const Result result = run({u"import"_s, package});
        QCOMPARE(result.status, 2);
        QCOMPARE(result.err,
                 u"toolgrove：个人数据保存失败：无法创建文件夹 “%1”：路径中有一项不是文件夹。\n"_s.arg(dataFolder()));
    }

    // Columns line up by terminal cells, with Chinese characters two cells wide.
    void columnsAlign() {
        const Result result = run({u"list"_s});
        QCOMPARE(result.status, 0);
        const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        // One line per command: without a width set nothing is wrapped, so each line can be
        // matched with its record by its first word.
        QCOMPARE(lines.size(), 8);
        QSet<int> sourceColumns, purposeColumns;
        const ScanResult catalog = fixtureCatalog();
        const LibraryState library = fixtureLibrary();
        for (const QString& line : lines) {
            const auto record = std::find_if(catalog.commands.cbegin(), catalog.commands.cend(),
                                             [&](const CommandRecord& r) { return r.name == firstColumn(line)[0]; });
            QVERIFY(record != catalog.commands.cend());
            const QString purpose = record->purposeIn(library);
            QVERIFY(line.endsWith(purpose));
            // Measures the cells in front of the source. All lines add to one set, which holds a
            // single value only if the column starts at the same cell in every line. Counting
            // characters would not do, since the category before it is Chinese.
            sourceColumns.insert(DisplayWidth::of(line.left(line.indexOf(record->source()))));
            // The purpose ends the line, as just checked, so what is left after cutting it off is
            // as wide as the start of its column.
            purposeColumns.insert(DisplayWidth::of(line.left(line.size() - purpose.size())));
        }
        QCOMPARE(sourceColumns.size(), 1);
        QCOMPARE(purposeColumns.size(), 1);
    }

    // Lines never wider than the terminal. One long name does not narrow every purpose: it takes a
    // line of its own and the purposes keep the room; a purpose is wrapped, never cut, and no line
    // starts with closing punctuation. Names alone are cut with "…" only when wider than a line.
    void narrowLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("width");
        // 0 leaves out this check, for rows without ls or where its place does not matter.
        QTest::addColumn<int>("purposeBy"); // the cell where the purpose of ls starts at the latest
        QTest::newRow("list, 80 columns") << QStringList{u"list"_s} << 80 << 40;
        QTest::newRow("list, 44 columns") << QStringList{u"list"_s} << 44 << 32;
        QTest::newRow("search") << QStringList{u"search"_s, u"目录"_s} << 80 << 40;
        QTest::newRow("what") << QStringList{u"what"_s, u"ffmpeg"_s, longName, u"ls"_s} << 80 << 50;
        QTest::newRow("what, 52 columns") << QStringList{u"what"_s, u"ffmpeg"_s, u"git"_s, longName} << 52 << 0;
        QTest::newRow("details") << QStringList{u"what"_s, u"-l"_s, u"ffmpeg"_s, longName} << 30 << 0;
        QTest::newRow("help") << QStringList{u"--help"_s} << 40 << 0;
        QTest::newRow("names") << QStringList{u"list"_s, u"--names"_s} << 40 << 0;
    }

    void narrowLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, width);
        QFETCH(int, purposeBy);
        ScanResult catalog = fixtureCatalog();
        // Added to the catalog for every row, so the listings have to cope with it even where the
        // arguments do not name it.
        catalog.commands.append(
            record(longName, u"/usr/bin/"_s + longName, longNamePurpose, CommandCategory::development));
        CatalogPersistence::save(catalog, catalogFile());

        const Result result = run(arguments, {{u"COLUMNS"_s, QString::number(width)}});
        QCOMPARE(result.status, 0);
        const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            QVERIFY2(DisplayWidth::of(line) <= width, qPrintable(line));
            QVERIFY2(!startsWithClosingPunctuation(line), qPrintable(result.out));
        }
        if (arguments.contains(u"--names"_s)) {
            QCOMPARE(lines.size(), catalog.commands.size());
            // At 40 columns the name of 44 cells is cut to 39 cells and "…". There is still one
            // line per command, since with --names a second line would read as another name.
            QVERIFY(lines.contains(DisplayWidth::clipped(longName, width)));
            return;
        }
        // Help has no purposes to look for, so the two checks on every line are enough.
        if (arguments.first() != u"list"_s && arguments.first() != u"search"_s && arguments.first() != u"what"_s)
            return;

        // Every purpose shown is whole; the long name too, on a line of its own, where a line can hold it.
        const LibraryState library = fixtureLibrary();
        for (const CommandRecord& command : std::as_const(catalog.commands)) {
            if (arguments.first() == u"what"_s && !arguments.contains(command.name))
                continue;
            // Skips the commands that the search does not have to show. It looks at the purpose
            // and not at the summary, because that is the text a search compares.
            if (arguments.first() == u"search"_s && !command.purposeIn(library).contains(arguments[1]))
                continue;
            QVERIFY2(squeezed(result.out).contains(squeezed(command.purposeIn(library))),
                     qPrintable(command.name + u" in\n"_s + result.out));
        }
        // At 44 columns the name just fits and has to stand alone on its line. At 30 it does not
        // fit and may be broken, so that row is left out.
        if ((arguments.contains(longName) || arguments.first() == u"list"_s) && DisplayWidth::of(longName) <= width)
            QVERIFY2(lines.contains(longName), qPrintable(result.out));
        if (purposeBy > 0) {
            const auto ls = std::find_if(lines.cbegin(), lines.cend(), [](const QString& line) {
                return line.startsWith(u"ls "_s);
            });
            QVERIFY(ls != lines.cend());
            // The limit is below what a column as wide as the long name would lead to: 44 cells
            // for the name alone already exceed the 40 allowed at 80 columns.
            QVERIFY2(DisplayWidth::of(ls->left(ls->indexOf(u"列出目录内容"_s))) <= purposeBy, qPrintable(*ls));
        }
    }

    void terminal_data() {
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("colour") << Environment{{u"TERM"_s, u"xterm"_s}} << true;
        QTest::newRow("NO_COLOR") << Environment{{u"TERM"_s, u"xterm"_s}, {u"NO_COLOR"_s, u"1"_s}} << false;
        QTest::newRow("dumb terminal") << Environment{{u"TERM"_s, u"dumb"_s}} << false;
    }

    // On a terminal of 46 columns: colour unless asked not to, and no line wider than the terminal.
    void terminal() {
        QFETCH(Environment, environment);
        QFETCH(bool, coloured);
        const int columns = 46;
        const Result result = runOnTerminal(binary, {u"list"_s}, environment, columns);
        QCOMPARE(result.status, 0);
        const QString& text = result.out;
        QCOMPARE(text.contains(u"\x1b["_s), coloured);
        // The terminal turns each line break into a carriage return and a line feed, so lines are
        // split at both. The escapes are removed first because they take no cells.
        const QStringList lines = withoutEscapes(text).split(u"\r\n"_s, Qt::SkipEmptyParts);
        qsizetype named = 0; // the other lines continue a purpose
        for (const QString& line : lines) {
            QVERIFY2(DisplayWidth::of(line) <= columns, qPrintable(line));
            // The row of a command starts with its name and a continuation line with blanks. That
            // makes eight named lines for the eight records of the fixture, however many lines the
            // purposes take.
            named += line.startsWith(u' ') ? 0 : 1;
        }
        QCOMPARE(named, 8);
    }

    // Without a cached catalog a read scans this machine first and saves what the window reads;
    // the library file is never written by a read.
    void readWithoutCatalogScansFirst() {
        // Removes the fixture, so the command scans the real machine. The checks therefore compare
        // its output with the catalog it saved and not with fixed names.
        QDir(dataFolder()).removeRecursively();
        const Result result = run({u"list"_s, u"--names"_s});
        QCOMPARE(result.status, 0);
        QVERIFY(result.err.contains(u"先扫描"_s));
        const ScanResult saved = CatalogPersistence::load<ScanResult>(catalogFile());
        QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts).size(), saved.commands.size());
        QVERIFY(!QFile::exists(libraryFile()));

        // An explicit scan reports to standard output, as its result. Like the read before it, it
        // leaves the library file uncreated.
        const Result scan = run({u"scan"_s});
        QCOMPARE(scan.status, 0);
        QVERIFY(scan.out.contains(u"个目录"_s));
        QVERIFY(!QFile::exists(libraryFile()));
    }

    void bashCompletion_data() {
        QTest::addColumn<QString>("line"); // the words typed so far, the last one being completed
        QTest::addColumn<QStringList>("expected");
        for (const CompletionCase& entry : completionCases())
            QTest::newRow(qPrintable(entry.line)) << entry.line << entry.bash;
    }

    void bashCompletion() {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        // A line that ends with a blank is completing a new, empty word.
        const QString driver = u"source \"$1\"; read -ra COMP_WORDS <<< \"$2\"; [[ $2 == *' ' ]] && COMP_WORDS+=(''); "
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _toolgrove; "
                               "printf '%s\\n' \"${COMPREPLY[@]}\""_s;
        // After -c and the driver, "bash" fills $0, so the script's path becomes $1 and the line
        // $2. For "toolgrove completion " the driver reads two words, adds an empty third and sets
        // COMP_CWORD to 2. It then calls _toolgrove directly and prints COMPREPLY, so no
        // interactive shell is needed.
        const QStringList offered = completedBy(u"bash"_s, {u"-c"_s, driver, u"bash"_s}, {line});
        QCOMPARE(offered, expected);
    }

    // zsh through its own completion system in a terminal, every case in one session: each line is
    // typed, Tab pressed, and what the completion functions offer is captured.
    void zshCompletion() {
        // The harness runs an interactive zsh inside a pseudo-terminal. It replaces compadd there
        // with a function that reports every matching word as a <hit> and then calls the real one.
        // After each completion _done prints <done>, which ends the reading of that case, and
        // registers itself again, because zsh calls such a function once per registration. Exit
        // code 3 means that the zpty module is missing, 4 that no answer came.
        const QString harness = m_home.filePath(u"harness.zsh"_s);
        // The markers are written in two quoted pieces, such as "<""hit>", because the terminal
        // echoes what is typed into it: an unbroken marker in the definition would be taken for an
        // answer. The lines are sent without a line break, so nothing is executed, and Ctrl-U
        // clears the line before the next case.
        CatalogPersistence::writeAtomically(harness, uR"zsh(zmodload zsh/zpty || exit 3
zpty completer zsh -f -i
zpty -w completer "PS1='' RPS1=''; autoload -Uz compinit; compinit -u -D; source ${(q)1}"
zpty -w completer 'compadd() {
    local -a hits; local hit
    builtin compadd -O hits "$@"
    for hit in $hits; do print -rn -- "<""hit>$hit</""hit>" >&2; done
    builtin compadd "$@"
}'
zpty -w completer '_done() { print -rn -- "<""done>" >&2; comppostfuncs=(_done); }; comppostfuncs=(_done)'
shift
local line output piece
local -a hits
for line; do
    zpty -w -n completer "$line"$'\t'
    zpty -r -m completer output '*<done>*' || exit 4
    hits=()
    for piece in ${(s:</hit>:)output}; do
        [[ $piece == *'<hit>'* ]] && hits+=(${piece##*<hit>})
    done
    print -r -- "<case>${(pj:\t:)hits}"
    zpty -w -n completer $'\C-u'
done
zpty -d completer
)zsh"_s.toUtf8());
        QStringList lines;
        for (const CompletionCase& entry : completionCases())
            lines.append(entry.line);
        const QStringList answers = completedBy(u"zsh"_s, {u"-f"_s, harness}, lines);
        // The answers are matched with the lines by position, so there has to be one for each. A
        // failure text from completedBy is a single entry and is caught here.
        QCOMPARE(answers.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringList offered;
            // The answer starts with "<case>", which is 6 characters, and the words after it are
            // separated by tabs. A tab and not a blank is used because a group's name may itself
            // hold a blank.
            for (const QString& word : answers[i].mid(6).split(u'\t', Qt::SkipEmptyParts))
                offered.append(word.trimmed());
            offered.removeDuplicates(); // the completion functions may offer a word twice
            offered.sort();
            // All cases run in one test because starting the completion system is done once for
            // the session, so the message has to name the line that failed.
            QVERIFY2(offered == completionCases()[i].zsh, qPrintable(lines[i] + u": "_s + offered.join(u' ')));
        }
    }

    void completionScriptsParse_data() {
        QTest::addColumn<QString>("shell");
        QTest::newRow("bash") << u"bash"_s;
        QTest::newRow("zsh") << u"zsh"_s;
    }

    void completionScriptsParse() {
        QFETCH(QString, shell);
        const Result script = run({u"completion"_s, shell});
        QCOMPARE(script.status, 0);
        QProcess check;
        // With -n the shell reads the commands from its standard input and checks their syntax
        // without running them.
        check.start(shell, {u"-n"_s});
        QVERIFY2(check.waitForStarted(), qPrintable(shell + u" is not installed"_s));
        check.write(script.out.toUtf8());
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(30'000));
        QCOMPARE(QString::fromUtf8(check.readAllStandardError()), QString());
        QCOMPARE(check.exitCode(), 0);
    }

    void displayWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cells");
        QTest::newRow("Latin") << u"ls -lah"_s << 7;
        QTest::newRow("Chinese") << u"文件与目录"_s << 10;
        // Eight Latin letters, two blanks, a slash and two Chinese characters: 8 + 3 + 4 = 15.
        QTest::newRow("mixed") << u"Homebrew / 本地"_s << 15;
        QTest::newRow("ideographic space and punctuation") << u"\u3000，。"_s << 6;
        QTest::newRow("full-width Latin") << u"ｇｉｔ"_s << 6;
        QTest::newRow("Hangul") << u"한국어"_s << 6;
        QTest::newRow("combining accent") << u"e\u0301te\u0301"_s << 3;
        // The emoji takes two code units in a QString but is one character of two cells, and the
        // mark adds one. The row for CJK extension B covers the same for a rare Chinese character.
        QTest::newRow("emoji") << u"\U0001F600!"_s << 3;
        // The selector takes no cell of its own but widens the character before it from one cell
        // to two. The row "heart as text" below has the same character without it.
        QTest::newRow("emoji presentation selector") << u"\u2764\uFE0F"_s << 2;
        QTest::newRow("zero-width space") << u"a\u200Bb"_s << 2;
        QTest::newRow("CJK extension B") << u"\U00020000"_s << 2;
        QTest::newRow("pictograph narrow by default") << u"\U0001F321"_s << 1;
        QTest::newRow("the same, emoji presentation") << u"\U0001F321\uFE0F"_s << 2;
        QTest::newRow("heart as text") << u"\u2764"_s << 1;
        QTest::newRow("watch, wide by default") << u"\u231A"_s << 2;
    }

    void displayWidth() {
        QFETCH(QString, text);
        QFETCH(int, cells);
        QCOMPARE(DisplayWidth::of(text), cells);
    }

    void fitting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("clipped");
        QTest::addColumn<QStringList>("wrapped");
        QTest::newRow("fits") << u"ls"_s << 4 << u"ls"_s << QStringList{u"ls"_s};
        // The "…" needs one cell, so 文件 with 4 cells still fits beside it, while a third character
        // would make 7. Wrapping needs no such mark and gets three characters into the 6 cells.
        QTest::newRow("Chinese cut between characters") << u"文件与目录"_s << 6 << u"文件…"_s
                                                        << QStringList{u"文件与"_s, u"目录"_s};
        // Five cells hold two wide characters and leave one cell empty. When clipping, that cell
        // is taken by the "…".
        QTest::newRow("no half of a wide character") << u"文件与目录"_s << 5 << u"文件…"_s
                                                     << QStringList{u"文件"_s, u"与目"_s, u"录"_s};
        QTest::newRow("Latin breaks at a blank") << u"list directory contents"_s << 16 << u"list directory …"_s
                                                 << QStringList{u"list directory"_s, u"contents"_s};
        QTest::newRow("accent stays on its letter") << u"cafe\u0301 noir"_s << 5 << u"cafe\u0301…"_s
                                                    << QStringList{u"cafe\u0301"_s, u"noir"_s};
        // Eight of the nine characters would fill the 16 cells and leave ） to start the next line.
        // So 法 goes down with it, and the first line stays shorter than it could be.
        QTest::newRow("closing bracket stays on its line") << u"比较值（另一写法）"_s << 16 << u"比较值（另一写…"_s
                                                           << QStringList{u"比较值（另一写"_s, u"法）"_s};
        QTest::newRow("comma stays on its line") << u"列出目录，显示内容"_s << 8 << u"列出目…"_s
                                                 << QStringList{u"列出目"_s, u"录，显示"_s, u"内容"_s};
        // The bracket would just fit as the tenth cell, but a line must not end with it, so it
        // moves down to the text that it opens.
        QTest::newRow("opening bracket goes with what follows") << u"运行程序（交互）"_s << 10 << u"运行程序…"_s
                                                                << QStringList{u"运行程序"_s, u"（交互）"_s};
        // A word longer than a line is the one case in which a word is broken: it fills lines of 4
        // and leaves "ij", and klm does not fit behind that.
        QTest::newRow("a word longer than the line") << u"abcdefghij klm"_s << 4 << u"abc…"_s
                                                     << QStringList{u"abcd"_s, u"efgh"_s, u"ij"_s, u"klm"_s};
    }

    void fitting() {
        QFETCH(QString, text);
        QFETCH(int, cells);
        QFETCH(QString, clipped);
        QFETCH(QStringList, wrapped);
        QCOMPARE(DisplayWidth::clipped(text, cells), clipped);
        QCOMPARE(DisplayWidth::wrapped(text, cells), wrapped);
    }

    // A stored text cannot move the cursor, start an escape sequence or reorder the rest of the line
    // in the user's terminal, neither in the output nor in a message that quotes it.
    void controlCharactersAreNotPrinted() {
        ScanResult catalog = fixtureCatalog();
        // ls, changed to hold a line break, a sequence that sets a terminal's title, and marks
        // that reverse or isolate the direction of text. In plain output the line break, ESC, bell
        // and direction marks become blanks, while the harmless rest, such as "]0;title", stays
        // readable.
        catalog.commands[5].summary = u"列出\n目录\x1b]0;title\x07内容\u202Egpj.exe\u2066x\u2069\u200F"_s;
        CatalogPersistence::save(catalog, catalogFile());
        LibraryState library = fixtureLibrary();
        // This name is printed in two ways: with the details of ls, and in the message about an
        // unknown group, which lists the groups that exist.
        library.groups.append(CommandGroup{QUuid::createUuid(), u"恶意\u202E分组\x1b[2J"_s, {u"ls"_s}});
        CatalogPersistence::save(library, libraryFile());
        // The line break is not among them, since the output has line breaks of its own. Each of
        // these is a single QChar, so the loops can go through the string one by one.
        const QString controls = u"\x1b\x07\u202E\u2066\u2069\u200F"_s;
        for (const QStringList& arguments :
             {QStringList{u"what"_s, u"ls"_s}, QStringList{u"what"_s, u"-l"_s, u"ls"_s}, QStringList{u"list"_s},
              QStringList{u"list"_s, u"--group"_s, u"无此组\u202E"_s}, QStringList{u"what"_s, u"\u202Enosuch"_s}}) {
            const Result result = run(arguments);
            for (const QChar control : controls) {
                QVERIFY2(!result.out.contains(control), qPrintable(arguments.join(u' ')));
                QVERIFY2(!result.err.contains(control), qPrintable(arguments.join(u' ')));
            }
            // Just the short form is compared as a whole. In the other forms the text may stand in
            // another layout.
            if (arguments.size() == 2 && arguments[1] == u"ls"_s)
                QVERIFY(result.out.contains(u"列出 目录 ]0;title 内容 gpj.exe x"_s));
        }
        // JSON keeps the text exactly, the controls written as escapes.
        const Result json = run({u"what"_s, u"--json"_s, u"ls"_s});
        for (const QChar control : controls)
            QVERIFY(!json.out.contains(control));
        const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
        // Decoding brings back the exact text with its controls, so a program that reads the JSON
        // loses nothing.
        QCOMPARE(document[u"commands"_s][0][u"summary"_s].toString(), catalog.commands[5].summary);
    }

    // With SIGPIPE ignored, as some shells and services start programs, output into a pipe that
    // nobody reads any more fails: the command ends with status 2 and says why, instead of
    // reporting success for output that was lost.
    void closedPipe_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("list") << QStringList{u"list"_s};
        QTest::newRow("names") << QStringList{u"list"_s, u"--names"_s};
        QTest::newRow("help") << QStringList{u"--help"_s};
        QTest::newRow("completion script") << QStringList{u"completion"_s, u"zsh"_s};
    }

    void closedPipe() {
        QFETCH(QStringList, arguments);
        int output[2];
        int errors[2];
        // The first pipe is the one without a reader. The second brings back the error messages,
        // which can still be delivered.
        QCOMPARE(::pipe(output), 0);
        QCOMPARE(::pipe(errors), 0);
        ::close(output[0]); // the reader is gone before the first write
        // Everything the child needs is prepared before the fork: it only sets up and execs.
        const QByteArray path = binary.toLocal8Bit();
        const QByteArray home = m_home.path().toLocal8Bit();
        QList<QByteArray> words{path};
        for (const QString& argument : std::as_const(arguments))
            words.append(argument.toLocal8Bit());
        // These are pointers into `words`, which must not change until the exec. The list ends
        // with a null pointer, as in runOnTerminal.
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // An ignored signal stays ignored across the exec. Writing to the pipe then returns an
        // error that the program can report, where otherwise SIGPIPE would end it without a
        // message.
        if (child == 0) {
            ::signal(SIGPIPE, SIG_IGN);
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(errors[1], STDERR_FILENO);
            ::setenv("XDG_DATA_HOME", home.constData(), 1);
            ::execv(path.constData(), argv.data());
            ::_exit(127);
        }
        ::close(output[1]);
        ::close(errors[1]);
        QByteArray messages;
        char buffer[4096];
        // Ends when the last writing end is closed. The parent has closed its own copies above, so
        // that happens when the child exits, and keeping one open would block this read forever.
        for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
            messages.append(buffer, n);
        ::close(errors[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 2);
        QVERIFY2(QString::fromUtf8(messages).contains(u"无法写入标准输出"_s), messages.constData());
    }

    // The manual page as `man` shows it (groff, lines filled to the width): lines not stretched with
    // runs of blanks between Chinese characters, none wider than the page, headings in Chinese, and
    // every subcommand and option of the program described.
    void manualPage_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("60 columns") << 60;
        QTest::newRow("80 columns") << 80;
        QTest::newRow("120 columns") << 120;
    }

    void manualPage() {
        QFETCH(int, width);
        QProcess groff;
        // -k converts the UTF-8 source for groff, LL sets the length of the lines, and -P hands
        // options to the output driver that leave out colour, overstriking and underlining. What
        // comes back is plain text that can be measured in cells.
        groff.start(u"groff"_s, {u"-k"_s, u"-man"_s, u"-Tutf8"_s, u"-rLL=%1n"_s.arg(width), u"-P-cbou"_s,
                                 QStringLiteral(TOOLGROVE_MANUAL_PAGE)});
        QVERIFY2(groff.waitForFinished(30'000), "groff is not installed");
        QCOMPARE(groff.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(groff.readAllStandardError()), QString()); // no line it cannot break
        const QStringList lines = QString::fromUtf8(groff.readAllStandardOutput()).trimmed().split(u'\n');

        // A tagged paragraph's text starts at this column, after its tag and the blanks up to it.
        const int tagged = 14;
        // Finds two or more blanks between visible characters and captures just the blanks. The
        // indent at the start of a line has nothing visible before it and does not match.
        static const QRegularExpression blanks(u"\\S( {2,})\\S"_s);
        bool example = false;
        const QString page = lines.join(u'\n');
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) { // the page's header and footer aside
            const QString& line = lines[i];
            // A line that starts at the left edge is a section heading and has to be free of Latin
            // letters. It also decides whether the lines after it belong to the examples, until
            // the next heading.
            if (!line.isEmpty() && !line.front().isSpace()) {
                QVERIFY2(!line.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(line));
                example = line == u"示例"_s; // examples are shown as typed, aligned by blanks
                continue;
            }
            if (example)
                continue;
            QVERIFY2(DisplayWidth::of(line) <= width, qPrintable(line));
            for (auto match = blanks.globalMatch(line); match.hasNext();) {
                const auto found = match.next();
                // The one gap allowed is the one after a tag, and it has to end exactly where the
                // tagged text begins, at cell 14. Blanks that stretch a line would end elsewhere.
                QVERIFY2(DisplayWidth::of(line.left(found.capturedEnd(1))) == tagged, qPrintable(line));
            }
        }
        // The names come from the same tables that the console uses, so a new subcommand or option
        // fails here until the manual page mentions it.
        for (const QString& name : ConsoleSyntax::visibleSubcommandNames())
            QVERIFY2(page.contains(u"toolgrove "_s + name), qPrintable(name));
        for (const ConsoleSyntax::OptionSyntax& option : ConsoleSyntax::options())
            QVERIFY2(page.contains(u"--"_s + option.longName), qPrintable(option.longName));
    }

    void quickWhat_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<int>("terminalColumns"); // 0: standard output is a pipe
        QTest::addColumn<QByteArray>("library");  // empty: the fixture's
        // Says whether the executable without its modules can give the answer. In rows with false
        // that copy has to fail, while the complete program still has to agree with the module.
        QTest::addColumn<bool>("answeredAlone");

        // These names are defined in quickWhat, with paths in many different places so that each
        // leads to the source label for its place. They also cover odd names and texts, such as
        // quotes, slashes and an empty note.
        const QStringList many{u"git"_s,   u"zstd"_s,  u"7z"_s,         u"cd"_s,    u"mytool"_s,     u"ffmpeg"_s,
                               u"snapd"_s, u"flat"_s,  u"nixed"_s,      u"opted"_s, u"local"_s,      u"linuxbrew"_s,
                               u"mine"_s,  u"mac"_s,   u"xcodebuild"_s, u"bare"_s,  u"名字\"引号"_s, u"a/b"_s,
                               u"quiet"_s, u"punct"_s, u"empty-note"_s, u"tricky"_s};
        const Environment plain;
        QTest::newRow("one name") << QStringList{u"ls"_s} << plain << 0 << QByteArray() << true;
        QTest::newRow("every source, category, note and override") << many << plain << 0 << QByteArray() << true;
        const QStringList few{u"ls"_s, u"git"_s, u"zstd"_s, u"7z"_s, u"cd"_s};
        QTest::newRow("rows that fit the width") << few << Environment{{u"COLUMNS"_s, u"100"_s}} << 0 << QByteArray()
                                                 << true;
        QTest::newRow("terminal with colour") << few << Environment{{u"TERM"_s, u"xterm"_s}} << 90 << QByteArray()
                                              << true;
        QTest::newRow("terminal, NO_COLOR") << few << Environment{{u"TERM"_s, u"xterm"_s}, {u"NO_COLOR"_s, u"1"_s}}
                                            << 90 << QByteArray() << true;
        // The same names as above at a width where rows have to be wrapped. The executable then
        // hands over to the module instead of laying them out.
        QTest::newRow("narrow: the module lays out") << many << Environment{{u"COLUMNS"_s, u"34"_s}} << 0
                                                     << QByteArray() << false;
        QTest::newRow("narrow terminal: the module lays out") << many << Environment{{u"TERM"_s, u"xterm"_s}} << 52
                                                              << QByteArray() << false;
        QTest::newRow("control characters") << QStringList{u"ctrl"_s} << plain << 0 << QByteArray() << true;
        // "-" stands for a library file that is removed, because an empty value already means the
        // fixture's.
        QTest::newRow("no library") << QStringList{u"git"_s} << plain << 0 << QByteArray("-") << true;
        // A null counts like an absent key and an unknown key is passed over, so the executable
        // can still answer alone. A wrong type, as in the rows below, sends the question to the
        // module.
        QTest::newRow("library of nulls") << QStringList{u"git"_s} << plain << 0
                                          << QByteArray(R"({"groups":null,"notes":null,"extra":[1,2.5,true]})") << true;
        QTest::newRow("combining accent: the module measures")
            << QStringList{u"accent"_s} << plain << 0 << QByteArray() << false;
        QTest::newRow("emoji: the module measures") << QStringList{u"smile"_s} << plain << 0 << QByteArray() << false;
        QTest::newRow("a name not in the catalog")
            << QStringList{u"ls"_s, u"nosuch"_s} << plain << 0 << QByteArray() << false;
        QTest::newRow("damaged library") << QStringList{u"ls"_s} << plain << 0 << QByteArray("{\"notes\":") << false;
        QTest::newRow("library with a wrong type")
            << QStringList{u"ls"_s} << plain << 0 << QByteArray(R"({"favorites":"ls"})") << false;
        QTest::newRow("group with a malformed id")
            << QStringList{u"ls"_s} << plain << 0
            << QByteArray(R"({"groups":[{"id":"{5B1F5A8E-2C3D-4E5F-8A9B-0C1D2E3F4A5B}","name":"x","members":[]}]})")
            << false;
        QTest::newRow("unknown category override")
            << QStringList{u"ls"_s} << plain << 0 << QByteArray(R"({"categories":{"ls":"Files"}})") << false;
        // The value is no plain decimal number, so its meaning is left to the module.
        QTest::newRow("COLUMNS in hexadecimal")
            << QStringList{u"ls"_s} << Environment{{u"COLUMNS"_s, u"0x30"_s}} << 0 << QByteArray() << false;
    }

    // The executable answers the usual `what` by itself, before it loads the console module, exactly
    // as the module would: the module's own answer is reached through "--", which the executable
    // leaves to it. A copy of the executable without its modules shows which answers need them.
    void quickWhat() {
        QFETCH(QStringList, names);
        QFETCH(Environment, environment);
        QFETCH(int, terminalColumns);
        QFETCH(QByteArray, library);
        QFETCH(bool, answeredAlone);

        ScanResult catalog = fixtureCatalog();
        const auto add = [&](const QString& name, const QString& path, const QString& summary,
                             CommandCategory category) {
            catalog.commands.append(record(name, path, summary, category));
        };
        add(u"snapd"_s, u"/snap/bin/snapd"_s, u"管理 Snap 软件包（守护进程）"_s, CommandCategory::packages);
        add(u"flat"_s, u"/var/lib/flatpak/exports/bin/flat"_s, u"Flatpak 应用"_s, CommandCategory::security);
        add(u"nixed"_s, u"/home/u/.nix-profile/bin/nixed"_s, u"来自 Nix 的工具"_s, CommandCategory::system);
        add(u"opted"_s, u"/opt/vendor/bin/opted"_s, u"第三方厂商的工具——“引号”与…省略号"_s, CommandCategory::text);
        add(u"local"_s, u"/usr/local/bin/local"_s, u"本地编译安装"_s, CommandCategory::development);
        add(u"linuxbrew"_s, u"/home/linuxbrew/.linuxbrew/bin/linuxbrew"_s, u"Linuxbrew 的命令"_s,
            CommandCategory::packages);
        // The path lies in the temporary folder, which is also set as HOME further down, so this
        // command counts as one in the user's home. The two must stay the same folder.
        add(u"mine"_s, m_home.filePath(u"bin/mine"_s), u"放在家目录中的脚本"_s, CommandCategory::shell);
        add(u"mac"_s, u"/Users/me/bin/mac"_s, u"macOS 用户目录"_s, CommandCategory::other);
        add(u"xcodebuild"_s, u"/Applications/Xcode.app/Developer/usr/bin/xcodebuild"_s,
            u"Build Xcode projects and workspaces from the command line; a long English line that wraps"_s,
            CommandCategory::development);
        add(u"bare"_s, QString(), u"没有路径"_s, CommandCategory::security);
        // record() takes an empty path for a builtin. Cleared, the flag leaves a command with
        // neither a path nor a builtin's source.
        catalog.commands.last().isBuiltin = false;
        add(u"名字\"引号"_s, u"/usr/bin/q"_s, u"名字里有引号"_s, CommandCategory::other);
        add(u"a/b"_s, u"/usr/bin/a/b"_s, u"名字里有斜线 \\ 和反斜线"_s, CommandCategory::media);
        add(u"quiet"_s, u"/usr/bin/quiet"_s, QString(), CommandCategory::network);
        add(u"punct"_s, u"/usr/bin/punct"_s, u"全角：（ｇｉｔ）、【标签】；½ ¿ «é» ±×÷"_s, CommandCategory::files);
        add(u"empty-note"_s, u"/usr/bin/empty-note"_s, u"空备注不替换用途"_s, CommandCategory::files);
        // The summary contains what looks like another record's name and like the end of an
        // object, with escaped quotes and a backslash at its very end. A reader that searches the
        // bytes without following strings and escapes would stop in the wrong place.
        add(u"tricky"_s, u"/usr/bin/tricky"_s, u"仿冒 {\"name\":\"ls\"}, \"} ] \\\" \\\\ 结尾反斜线\\"_s,
            CommandCategory::text);
        add(u"ctrl"_s, u"/usr/bin/ctrl"_s, u"制表\t换行\n回车\r响铃\x07结束"_s, CommandCategory::text);
        add(u"accent"_s, u"/usr/bin/accent"_s, u"cafe\u0301 au lait"_s, CommandCategory::other);
        add(u"smile"_s, u"/usr/bin/smile"_s, u"笑脸 \U0001F600"_s, CommandCategory::other);
        CatalogPersistence::save(catalog, catalogFile());
        LibraryState fixture = fixtureLibrary();
        // An empty note is stored but must not hide the summary, so here the executable and the
        // module have to make the same choice.
        fixture.notes.insert(u"empty-note"_s, QString());
        fixture.categories.insert(u"mine"_s, CommandCategory::media);
        CatalogPersistence::save(fixture, libraryFile());
        if (library == "-")
            QFile::remove(libraryFile());
        else if (!library.isEmpty())
            CatalogPersistence::writeAtomically(libraryFile(), library);

        Environment extra = environment;
        extra.insert(u"HOME"_s, m_home.path());
        const QString alone = m_home.filePath(u"alone/toolgrove"_s);
        QVERIFY(QDir().mkpath(QFileInfo(alone).path()));
        // QFile::copy does not overwrite, so a file of that name has to go first. The copy gets a
        // folder of its own, where no modules lie beside it.
        QFile::remove(alone);
        QVERIFY(QFile::copy(binary, alone));
        const auto answer = [&](const QString& program, const QStringList& arguments) {
            return terminalColumns ? runOnTerminal(program, arguments, extra, terminalColumns)
                                   : runProgram(program, arguments, extra);
        };
        // Asks the same question three ways: the module's answer, the usual call, and the copy
        // without modules. The first two have to agree in every row, in status and in both
        // streams, so a change to the layout in one place has to be made in the other.
        const Result module = answer(binary, QStringList{u"what"_s, u"--"_s} + names);
        const Result program = answer(binary, QStringList{u"what"_s} + names);
        const Result withoutModules = answer(alone, QStringList{u"what"_s} + names);
        QCOMPARE(program.status, module.status);
        QCOMPARE(program.out, module.out);
        QCOMPARE(program.err, module.err);
        if (answeredAlone) {
            QCOMPARE(withoutModules.status, module.status);
            QCOMPARE(withoutModules.out, module.out);
            QCOMPARE(withoutModules.err, module.err);
        } else {
            QCOMPARE(withoutModules.status, 2);
            // Both streams are joined because on a terminal the message arrives in out, and
            // through pipes in err.
            QVERIFY2((withoutModules.out + withoutModules.err).contains(u"无法载入程序模块"_s),
                     qPrintable(withoutModules.out + withoutModules.err));
        }
    }

    // The lookup that answers `what` without decoding the whole catalog finds exactly what the
    // decoding finds, also when texts look like JSON.
    void catalogLookup() {
        ScanResult catalog = fixtureCatalog();
        catalog.commands.append(record(u"tricky"_s, u"/usr/bin/tricky"_s, u"仿冒 {\"name\":\"ls\"}, \"} ] \\\" \\\\"_s,
                                       CommandCategory::text));
        catalog.commands.append(record(u"名字\"引号"_s, u"/usr/bin/q"_s, u"名字里有引号"_s, CommandCategory::other));
        // Text outside the list of commands that looks like a record's name. It must not be taken
        // for the record of cd, which is looked up below with the others.
        catalog.coverage = {DirectoryCoverage{u"/x/\"name\":\"cd\""_s, u"已扫描"_s, 1}};
        const QByteArray bytes = Json::encode(toJson(catalog));

        for (const CommandRecord& expected : std::as_const(catalog.commands)) {
            const auto found = CatalogLookup::records(bytes, {expected.name});
            QVERIFY2(found, qPrintable(expected.name));
            QCOMPARE(found->size(), 1);
            QCOMPARE(found->first(), expected);
        }
        // Asked for in the opposite of the catalog's order, the records come back in the order of
        // the question.
        const auto two = CatalogLookup::records(bytes, {u"zstd"_s, u"7z"_s});
        QVERIFY(two);
        QCOMPARE(two->at(0).name, u"zstd"_s);
        QCOMPARE(two->at(1).name, u"7z"_s);
        // One missing name leaves the whole lookup without a result, not with a shorter list.
        QVERIFY(!CatalogLookup::records(bytes, {u"ls"_s, u"nosuch"_s}));
        // "l" is the beginning of ls but no name in the catalog, so a name has to match in full.
        QVERIFY(!CatalogLookup::records(bytes, {u"l"_s}));
        // The name is there but the document breaks off inside its record, and nothing is returned
        // instead of half a record.
        QVERIFY(!CatalogLookup::records("{\"commands\":[{\"name\":\"ls\",", {u"ls"_s}));
    }
};

// Creates a QCoreApplication, whose event loop windowAndImportsLoseNothing needs, without asking
// for a display. The moc file is included after it because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
