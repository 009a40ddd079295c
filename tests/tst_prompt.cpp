// Chinese purposes at the shell prompt: the purposes file every scan writes, and real zsh and fish
// sessions completing command names from it once the user turned it on.
#include "LibraryState.h"
#include "PromptPurposes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// TOOLGROVE_BINARY has to reach the compiler as a quoted string literal, because QStringLiteral
// accepts nothing else. The completion scripts under test are the output of this program.
const QString binary = QStringLiteral(TOOLGROVE_BINARY);

using Notes = QHash<QString, QString>;

// The path is made up from the name and is not checked on disk, so a record can describe a command
// that does not exist. The category keeps its default.
CommandRecord described(const QString& name, const QString& summary, const QString& source = SummarySource::library) {
    CommandRecord record;
    record.name = name;
    record.paths = {u"/usr/bin/"_s + name};
    record.summary = summary;
    record.summarySource = source;
    return record;
}

// Answers with standard output, or fails the test.
QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {}) {
    // An empty environment leaves the child with the test's own variables; a filled one replaces
    // them entirely instead of adding to them.
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // False comes back both after 60 seconds and when the program could not start. Killing and
    // then waiting reaps the child before the QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        qWarning("%s did not finish", qPrintable(program));
        return {};
    }
    // Output on standard error is logged and does not change the result. The exit code is not
    // looked at, so callers judge by the text they get back.
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        qWarning("%s: %s", qPrintable(program), errors.constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Types PREFIX and Tab in an interactive zsh that sourced SCRIPT, and prints what the terminal shows.
const QByteArray zshDriver = R"(zmodload zsh/zpty
local script=$1 bin=$2 data=$3 prefix=$4 describe=$5 setup=$6 out
zpty -b shell "env -i HOME=${(q)data} XDG_DATA_HOME=${(q)data} PATH=${(q)bin}:/usr/bin:/bin TERM=dumb LANG=C.UTF-8 zsh -f -i"
zpty -w shell 'PS1="> "; COLUMNS=120; LISTMAX=1000; setopt nobeep'
zpty -w shell 'autoload -Uz compinit && compinit -u -D'
zpty -w shell "source ${(q)script}"
[[ $describe == yes ]] && zpty -w shell "zstyle ':toolgrove:*' describe-commands yes"
[[ -n $setup ]] && zpty -w shell "$setup"
zpty -w shell 'print -r -- READ""Y'
zpty -r shell out '*READY*'
zpty -n -w shell "$prefix"$'\t'
zpty -n -w shell $'\C-u'
zpty -w shell 'print -r -- DO""NE'
zpty -r shell out '*DONE*'
print -r -- "$out"
zpty -d shell
)";

} // namespace

class PromptTest : public QObject {
    Q_OBJECT

private:
    // Holds the fake commands, the data folder and the generated scripts, and deletes them when
    // the test object goes.
    QTemporaryDir m_folder;

    QString bin() const { return m_folder.filePath(u"bin"_s); }
    // Serves as both HOME and XDG_DATA_HOME in the sessions, so they read the purposes file
    // written here and not the user's.
    QString data() const { return m_folder.filePath(u"data"_s); }

    // Asks the program for the script afresh on each call and overwrites the previous copy. The
    // file is closed on leaving the function, so a shell given the path reads the complete text.
    QString script(const QString& shell) {
        const QString path = m_folder.filePath(u"completion."_s + shell);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(run(binary, {u"completion"_s, shell}).toUtf8());
        return path;
    }

private slots:
    // Four commands on PATH, three of them described; the file also describes one that is not there.
    void initTestCase() {
        QVERIFY(QDir().mkpath(bin()));
        QVERIFY(QDir().mkpath(data() + u"/Toolgrove"_s));
        for (const QString& name : {u"tgfake-alpha"_s, u"tgfake-beta"_s, u"tgfake-gamma"_s, u"tgfake#hash"_s}) {
            QFile file(QDir(bin()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            // Shells complete a command name from PATH only if the file is executable, so the
            // owner's execute bit is what makes these four count as commands.
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // tgfake-gamma is left out on purpose of the later tests: it is the installed command
        // without a purpose. The library passed to render is empty, so no note replaces a summary.
        const QList<CommandRecord> catalog{
            described(u"tgfake-alpha"_s, u"第一个假命令"_s), described(u"tgfake-beta"_s, u"第二个假命令"_s),
            described(u"tgfake#hash"_s, u"名字里有井号"_s), described(u"tgfake-not-installed"_s, u"不在这台电脑上"_s)};
        QFile purposes(data() + u"/Toolgrove/"_s + PromptPurposes::fileName);
        QVERIFY(purposes.open(QIODevice::WriteOnly));
        purposes.write(PromptPurposes::render(catalog, {}));
    }

    // A line is the name, a tab, the purpose and a newline. The expected bytes are exact, so order
    // and the final newline count too.
    void purposesFile_data() {
        QTest::addColumn<QList<CommandRecord>>("commands");
        QTest::addColumn<Notes>("notes");
        QTest::addColumn<QByteArray>("file");
        QTest::addRow("described, in catalog order")
            << QList<CommandRecord>{described(u"curl"_s, u"传输 URL 数据"_s), described(u"git"_s, u"版本管理"_s)}
            << Notes() << QByteArray("curl\t传输 URL 数据\ngit\t版本管理\n");
        // The summary's source decides, not its language: the English manual line stays, while the
        // record marked missing gives no line.
        QTest::addRow("manual page lines count, placeholders do not")
            << QList<CommandRecord>{described(u"a"_s, u"an English line"_s, SummarySource::manual),
                                    described(u"b"_s, placeholderSummary, SummarySource::missing)}
            << Notes() << QByteArray("a\tan English line\n");
        QTest::addRow("the user's note wins")
            << QList<CommandRecord>{described(u"b"_s, placeholderSummary, SummarySource::missing)}
            << Notes{{u"b"_s, u"我的说明"_s}} << QByteArray("b\t我的说明\n");
        // The tab already separates the two fields of a line, and zsh's description lists split
        // name from text at a colon and use the backslash to escape. All three records are
        // dropped, leaving an empty file.
        QTest::addRow("names a completion list cannot take")
            << QList<CommandRecord>{described(u"a:b"_s, u"冒号"_s), described(u"a\tb"_s, u"制表符"_s),
                                    described(u"a\\b"_s, u"反斜杠"_s)}
            << Notes() << QByteArray();
        // The newline and the tab inside the summary each become one blank, since either would
        // break the line format.
        QTest::addRow("one line per purpose")
            << QList<CommandRecord>{described(u"x"_s, u"第一行\n第二行\t还有"_s)} << Notes()
            << QByteArray("x\t第一行 第二行 还有\n");
    }

    void purposesFile() {
        QFETCH(QList<CommandRecord>, commands);
        QFETCH(Notes, notes);
        QFETCH(QByteArray, file);
        LibraryState library;
        library.notes = notes;
        QCOMPARE(PromptPurposes::render(commands, library), file);
    }

    // The last two rows type something other than the plain prefix. An escaped # has a single
    // match, so zsh finishes the word on the line and no list is expected; tgfak- lacks one letter
    // of tgfake-, which the approximate completer corrects.
    void zshCompletesWithPurposes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("describe");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // zsh pads names to the longest one: tgfake-alpha has 12 characters and two blanks before
        // the dashes, tgfake-beta has 11 and gets three.
        const QStringList listed{u"tgfake-alpha  -- 第一个假命令"_s, u"tgfake-beta   -- 第二个假命令"_s,
                                 u"tgfake-gamma"_s};
        QTest::newRow("turned on") << u"tgfake-"_s << true << QString() << listed
                                   << QStringList{u"tgfake-not-installed"_s};
        QTest::newRow("off") << u"tgfake-"_s << false << QString() << QStringList{u"tgfake-gamma"_s}
                             << QStringList{u"第一个假命令"_s, u"第二个假命令"_s};
        // What is typed is matched as text, with its quoting taken off, not as a pattern.
        QTest::newRow("a pattern character typed")
            << uR"(tgfake\#)"_s << true << QString() << QStringList{uR"(tgfake\#hash)"_s} << QStringList();
        // Corrections match names that do not begin with what is typed.
        QTest::newRow("approximate completer")
            << u"tgfak-"_s << true << u"zstyle ':completion:*' completer _complete _approximate"_s << listed
            << QStringList{u"tgfake-not-installed"_s};
    }

    // Described names come with their purposes and once only; undescribed ones are still offered; a
    // described name that is not installed is not. Without the opt-in nothing changes.
    void zshCompletesWithPurposes() {
        QFETCH(QString, typed);
        QFETCH(bool, describe);
        QFETCH(QString, setup);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        const QString zsh = QStandardPaths::findExecutable(u"zsh"_s);
        if (zsh.isEmpty())
            QSKIP("zsh is not installed (scripts/setup.sh installs it)");
        const QString driver = m_folder.filePath(u"driver.zsh"_s);
        QFile file(driver);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(zshDriver);
        file.close();
        // The order of these arguments has to match $1 to $6 in the driver. No environment is
        // passed, because the driver builds the inner shell's own.
        const QString screen =
            run(zsh, {u"-f"_s, driver, script(u"zsh"_s), bin(), data(), typed, describe ? u"yes"_s : u"no"_s, setup});
        // Checked first, because a session that broke off early would show none of the hidden
        // texts and pass those checks for nothing.
        QVERIFY2(screen.contains(u"DONE"_s), qPrintable(screen));
        for (const QString& text : shown)
            QVERIFY2(screen.contains(text), qPrintable(text + u" missing from:\n"_s + screen));
        for (const QString& text : hidden)
            QVERIFY2(!screen.contains(text), qPrintable(text + u" shown in:\n"_s + screen));
        // Twice would mean that both the described list and zsh's ordinary command completion
        // offered the name. Zero is fine for the row that types tgfake\#.
        QVERIFY2(screen.count(u"tgfake-alpha"_s) <= 1, qPrintable(screen));
    }

    void fishDescribesCommandNames_data() {
        QTest::addColumn<bool>("describe");
        QTest::newRow("turned on") << true;
        QTest::newRow("off") << false;
    }

    void fishDescribesCommandNames() {
        QFETCH(bool, describe);
        const QString fish = QStandardPaths::findExecutable(u"fish"_s);
        if (fish.isEmpty())
            QSKIP("fish is not installed (scripts/setup.sh installs it)");
        // These five are the whole environment fish gets. XDG_CONFIG_HOME points into the test
        // folder too, which keeps the user's fish configuration out.
        QProcessEnvironment environment;
        environment.insert(u"HOME"_s, data());
        environment.insert(u"XDG_DATA_HOME"_s, data());
        environment.insert(u"XDG_CONFIG_HOME"_s, data());
        environment.insert(u"PATH"_s, bin() + u":/usr/bin:/bin"_s);
        environment.insert(u"LANG"_s, u"C.UTF-8"_s);
        // The variable is set after the script was sourced, so a script that looked at it just
        // once while loading would fail the first row.
        const QString optIn = describe ? u"set -g toolgrove_describe_commands yes; "_s : QString();
        const QStringList lines =
            run(fish, {u"-c"_s, u"source "_s + script(u"fish"_s) + u"; "_s + optIn + u"complete -C tgfake-"_s},
                environment)
                .split(u'\n', Qt::SkipEmptyParts);
        // Comparing with describe checks both directions: the exact line is required when turned
        // on and forbidden when off.
        QCOMPARE(lines.contains(u"tgfake-alpha\t第一个假命令"_s), describe);
        QCOMPARE(lines.contains(u"tgfake-beta\t第二个假命令"_s), describe);
        // fish may put a description of its own after the name, so just the start of the line is
        // compared.
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.startsWith(u"tgfake-gamma"_s);
        }));
        QVERIFY(!lines.join(u'\n').contains(u"tgfake-not-installed"_s));
    }

    // Each script is valid for its shell, and bash keeps its plain name completion.
    void scriptsParse_data() {
        // The options make each shell parse the script without running it.
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QStringList>("check");
        QTest::newRow("bash") << u"bash"_s << QStringList{u"-n"_s};
        QTest::newRow("zsh") << u"zsh"_s << QStringList{u"-n"_s};
        QTest::newRow("fish") << u"fish"_s << QStringList{u"--no-execute"_s};
    }

    void scriptsParse() {
        QFETCH(QString, shell);
        QFETCH(QStringList, check);
        const QString program = QStandardPaths::findExecutable(shell);
        if (program.isEmpty())
            QSKIP("the shell is not installed");
        // execute waits for the shell and answers with its exit code, or a negative number if it
        // crashed or could not start, so 0 also proves that it ran.
        QCOMPARE(QProcess::execute(program, check + QStringList{script(shell)}), 0);
        if (shell == u"bash"_s)
            QVERIFY(!fileBytes(script(shell)).contains("purposes"));
    }

private:
    static QByteArray fileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(PromptTest)
#include "tst_prompt.moc"
