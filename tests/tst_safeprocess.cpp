#include "SafeProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <stop_token>
#include <thread>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>

using namespace Qt::Literals::StringLiterals;

// Every case runs real children through the allow-listed shell. TMPDIR points at a private folder
// so the test sees every temporary file the runner leaves behind.
class SafeProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;
    QByteArray m_oldTmp;

    static QString zsh(const QString& script, double timeout) {
        return SafeProcess::output(u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, script}, timeout);
    }

    QStringList leftovers() const {
        static const QRegularExpression pattern(u"^grove-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"_s);
        return QDir(m_temp.path()).entryList(QDir::Files | QDir::Hidden).filter(pattern);
    }

    // Alive and not merely waiting to be reaped by whoever inherited it.
    static bool isRunning(pid_t pid) {
        if (::kill(pid, 0) != 0)
            return false;
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close < 0 || line.mid(close + 2, 1) != "Z";
    }

    static int openDescriptors() {
        int count = 0;
        DIR* dir = ::opendir("/proc/self/fd");
        if (!dir)
            return -1;
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
        return count;
    }

private slots:
    void initTestCase() {
        if (!QFile::exists(u"/bin/zsh"_s))
            QFAIL("/bin/zsh is needed; run scripts/setup.sh");
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    }

    void cleanup() {
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u", "_s)));
        // No child is left unreaped.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
    }

    void cleanupTestCase() { qputenv("TMPDIR", m_oldTmp); }

    void refusesProgramsOutsideTheAllowList_data() {
        QTest::addColumn<QString>("executable");
        QTest::newRow("other shell") << u"/bin/sh"_s;
        QTest::newRow("bare name") << u"zsh"_s;
        QTest::newRow("unnormalised path") << u"/bin//zsh"_s;
        QTest::newRow("through a link") << u"/usr/bin/../bin/zsh"_s;
    }
    void refusesProgramsOutsideTheAllowList() {
        QFETCH(QString, executable);
        const QString marker = m_temp.filePath(u"started"_s);
        QCOMPARE(SafeProcess::output(executable, {u"-c"_s, u"touch "_s + marker + u"; echo hi"_s}, 2), QString());
        QVERIFY(!QFile::exists(marker));
    }

    void returnsOutputRegardlessOfExitStatus_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"print -r -- 'a b'; print 中文"_s << u"a b\n中文\n"_s;
        QTest::newRow("fails after printing") << u"print partial; exit 3"_s << u"partial\n"_s;
        QTest::newRow("stderr is dropped") << u"print out; print err >&2"_s << u"out\n"_s;
        QTest::newRow("invalid UTF-8") << u"printf 'ok\\377'"_s << QString();
        QTest::newRow("nothing") << u"true"_s << QString();
    }
    void returnsOutputRegardlessOfExitStatus() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QCOMPARE(zsh(script, 5), expected);
    }

    void argumentsAreNotInterpreted() {
        const QString output = SafeProcess::output(
            u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, u"print -rl -- \"$@\""_s, u"zsh"_s, u"$(id); *"_s}, 5);
        QCOMPARE(output, u"$(id); *\n"_s);
    }

    void outputIsCappedAtOneMillionBytes() {
        const QString output = zsh(u"repeat 1200 printf '%1000s' ''"_s, 10);
        QCOMPARE(output.size(), 1'000'000);
        QVERIFY(output.count(u' ') == 1'000'000);
    }

    void aCutInsideACharacterGivesNothing() {
        // 999,999 ASCII bytes, then a three-byte character across the 1,000,000-byte cut.
        QCOMPARE(zsh(u"printf '%999999s' ''; repeat 10 print -n 中"_s, 10), QString());
        // The same character ending exactly at the cut is kept.
        QCOMPARE(zsh(u"printf '%999997s' ''; repeat 10 print -n 中"_s, 10).size(), 999'998);
    }

    void timeoutTerminatesTheChild_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("sleeps") << u"print early; sleep 30"_s;
        QTest::newRow("ignores TERM") << u"trap '' TERM; print early; while true; do sleep 0.05; done"_s;
        QTest::newRow("grandchild") << u"sleep 30 & wait"_s;
    }
    void timeoutTerminatesTheChild() {
        QFETCH(QString, script);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(zsh(script, 0.5), QString());
        // time-out + grace + a generous margin for a loaded machine
        QVERIFY2(timer.elapsed() < 500 + 200 + 1500, qPrintable(QString::number(timer.elapsed())));
    }

    // A helper the child started that ignores TERM still ends with the call: after a time-out (when the
    // child itself gives up on TERM at once) and after a normal return alike.
    void helpersEndWithTheCall_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time-out") << u"wait"_s << 0.5 << QString();
        QTest::newRow("normal return") << u"print done"_s << 5.0 << u"done\n"_s;
    }
    void helpersEndWithTheCall() {
        QFETCH(QString, ending);
        QFETCH(double, timeout);
        QFETCH(QString, expected);
        const QString pidFile = m_temp.filePath(u"helper.pid"_s);
        const QString script =
            u"( trap '' TERM; while true; do sleep 0.05; done ) & print -r -- $! > '%1'; "_s.arg(pidFile) + ending;
        QCOMPARE(zsh(script, timeout), expected);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t helper = file.readAll().trimmed().toInt();
        QVERIFY(helper > 0);
        QTRY_VERIFY(!isRunning(helper));
        QFile::remove(pidFile);
    }

    void stopEndsTheRunAtOnce() {
        const QString started = m_temp.filePath(u"started"_s);
        std::stop_source stop;
        std::jthread stopper([&] {
            // Stops the run once the program has begun; gives up after a generous while.
            for (int i = 0; i < 1000 && !QFile::exists(started); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stop.request_stop();
        });
        const QString output = SafeProcess::output(
            u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, u"touch '%1'; sleep 5; print finished"_s.arg(started)}, 10, stop.get_token());
        QCOMPARE(output, QString()); // "finished" had it run to its end
        QFile::remove(started);
        QCOMPARE(SafeProcess::output(u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, u"print x"_s}, 5, stop.get_token()), QString());
    }

    // The output file is unlinked as soon as it is open, so a caller killed during the run leaves
    // nothing behind: the program itself finds no such file while it runs.
    void outputFileHasNoNameDuringTheRun() {
        QCOMPARE(zsh(u"print -r -- files: $TMPDIR/grove-*(N)"_s, 5), u"files:\n"_s);
    }

    void runsInTheGivenFolder() {
        const QString folder = QDir(m_temp.path()).canonicalPath();
        QCOMPARE(SafeProcess::output(u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, u"pwd -P"_s}, 5, {}, folder), folder + u'\n');
    }

    void childInheritsNoDescriptorOfOurs_data() {
        QTest::addColumn<qint64>("memoryLimit");
        QTest::newRow("no memory limit") << qint64(0);
        QTest::newRow("memory limit") << qint64(32 * 1024 * 1024);
    }
    void childInheritsNoDescriptorOfOurs() {
        QFETCH(qint64, memoryLimit);
        QFile extra(m_temp.filePath(u"held-open"_s));
        QVERIFY(extra.open(QIODevice::WriteOnly));
        QVERIFY(::fcntl(extra.handle(), F_SETFD, 0) == 0); // clear close-on-exec on purpose
        // The shell resolves its own open descriptors; it opens a few of its own, never ours.
        const QString targets = SafeProcess::output(
            u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, u"print -rl -- /proc/$$/fd/*(N:A)"_s}, 5, {}, {}, memoryLimit);
        QVERIFY(!targets.isEmpty());
        QVERIFY2(!targets.contains(u"held-open"_s), qPrintable(targets));
    }

    void descriptorsAreNotLeaked() {
        const int before = openDescriptors();
        for (int i = 0; i < 5; ++i) {
            zsh(u"print x"_s, 5);
            zsh(u"sleep 5"_s, 0.1);
        }
        QCOMPARE(openDescriptors(), before);
    }

    void memoryLimitFailsOnlyWhatGoesBeyondIt_data() {
        QTest::addColumn<qint64>("memoryLimit");
        QTest::addColumn<int>("characters"); // the shell builds a text this long, then prints its folder
        QTest::addColumn<bool>("prints");
        QTest::newRow("no limit") << qint64(0) << 20'000'000 << true;
        QTest::newRow("within the limit") << qint64(32 * 1024 * 1024) << 1000 << true;
        QTest::newRow("beyond the limit") << qint64(32 * 1024 * 1024) << 20'000'000 << false;
    }
    void memoryLimitFailsOnlyWhatGoesBeyondIt() {
        QFETCH(qint64, memoryLimit);
        QFETCH(int, characters);
        QFETCH(bool, prints);
        const QString folder = QDir(m_temp.path()).canonicalPath();
        const QString script = u"x=${(l:%1::a:)}; pwd -P"_s.arg(characters);
        QCOMPARE(SafeProcess::output(u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, script}, 10, {}, folder, memoryLimit),
                 prints ? folder + u'\n' : QString());
    }

    void concurrentCallsKeepTheirOwnOutput() {
        QList<QFuture<QString>> runs;
        for (int i = 0; i < 8; ++i)
            runs.append(QtConcurrent::run([i] { return zsh(u"sleep 0.1; print %1"_s.arg(i), 5); }));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(runs[i].result(), u"%1\n"_s.arg(i));
    }
};

QTEST_GUILESS_MAIN(SafeProcessTest)
#include "tst_safeprocess.moc"
