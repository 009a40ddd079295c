// The window is single: a second start of the real program hands over to the running window and
// ends; a socket left by a window that was killed does not keep the next window from taking over.
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

class InstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;

    QString runtimeFolder() const { return m_home.filePath(u"run"_s); }
    QString socketPath() const { return QDir(runtimeFolder()).filePath(u"org.toolgrove.Toolgrove"_s); }
    // Without a runtime folder: the temporary folder the program is given, and its private folder in it.
    QString temporaryFolder() const { return m_home.filePath(u"tmp"_s); }
    QString privateTemporaryFolder() const {
        return QDir(temporaryFolder()).filePath(u"toolgrove-%1"_s.arg(::geteuid()));
    }

    struct Launch {
        QStringList arguments;
        bool withRuntimeFolder = true;
        // At most this many open descriptors in the program (0: as inherited).
        rlim_t descriptors = 0;
    };

    // The program with a home, data and runtime folder of the test's own, on the offscreen platform.
    QProcess* start(const Launch& launch) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, m_home.path());
        environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        if (launch.withRuntimeFolder) {
            environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder());
        } else {
            environment.remove(u"XDG_RUNTIME_DIR"_s);
            environment.insert(u"TMPDIR"_s, temporaryFolder());
        }
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.remove(u"XDG_ACTIVATION_TOKEN"_s);
        environment.remove(u"DESKTOP_STARTUP_ID"_s);
        auto& process = m_processes.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (const rlim_t descriptors = launch.descriptors) {
            process->setChildProcessModifier([descriptors] {
                const rlimit limit{descriptors, descriptors};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            });
        }
        process->start(QStringLiteral(TOOLGROVE_BINARY), launch.arguments);
        return process.get();
    }
    QProcess* start(const QStringList& arguments = {}) { return start(Launch{arguments}); }

    // Whether a window listens on the socket: one left by a killed window refuses the connection.
    static bool listening(const QString& socket) {
        QLocalSocket connection;
        connection.connectToServer(socket);
        return connection.waitForConnected(1000);
    }
    bool listening() const { return listening(socketPath()); }

    // A later start that finds the window: it ends by itself, with success.
    static void verifyHandsOver(QProcess* later) {
        QVERIFY(later->waitForFinished(60000));
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(QDir().mkpath(runtimeFolder()));
        QFile::setPermissions(runtimeFolder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void cleanup() {
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished();
        }
        m_processes.clear();
        QFile::remove(socketPath());
        QDir(temporaryFolder()).removeRecursively();
        QDir(m_home.filePath(u"data/Toolgrove/run"_s)).removeRecursively();
    }

    void secondStartBringsTheRunningWindowForward() {
        QProcess* window = start();
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 60000);

        verifyHandsOver(start());
        QCOMPARE(window->state(), QProcess::Running);

        // The terminal answers as ever while the window runs.
        QProcess* console = start({u"--version"_s});
        QVERIFY(console->waitForFinished(60000));
        QCOMPARE(console->exitCode(), 0);
        QVERIFY(console->readAllStandardOutput().startsWith("toolgrove "));
        QCOMPARE(window->state(), QProcess::Running);
    }

    void socketOfAKilledWindowIsTakenOver() {
        QProcess* crashed = start();
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 60000);
        crashed->kill();
        QVERIFY(crashed->waitForFinished());
        QVERIFY2(QFileInfo::exists(socketPath()) && !listening(), "a killed window leaves its socket behind");

        QProcess* window = start();
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 60000);
        verifyHandsOver(start());
        QCOMPARE(window->state(), QProcess::Running);
    }

    void silentConnectionsDoNotTakeTheHandOverDown() {
        // Few descriptors, so that connections kept forever would exhaust them.
        QProcess* window = start(Launch{{}, true, 96});
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 60000);
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < 200; ++i) {
            auto& connection = silent.emplace_back(std::make_unique<QLocalSocket>());
            connection->connectToServer(socketPath());
            connection->waitForConnected(5000);
        }
        verifyHandsOver(start());
        QCOMPARE(window->state(), QProcess::Running);
        QVERIFY(listening());
        // The window closes every connection that never says anything.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(silent.cbegin(), silent.cend(),
                        [](const auto& connection) { return connection->state() == QLocalSocket::UnconnectedState; }),
            30000);
    }

    void withoutRuntimeFolderTheSocketIsInAFolderOfTheUsersOwn_data() {
        QTest::addColumn<QString>("squatted"); // how the name in the temporary folder is already taken
        QTest::addColumn<QString>("folder");   // where the window listens, under the test's home
        QTest::newRow("free") << QString() << u"tmp/toolgrove-%1"_s.arg(::geteuid());
        QTest::newRow("open to others") << u"open"_s << u"data/Toolgrove/run"_s;
        QTest::newRow("a link") << u"link"_s << u"data/Toolgrove/run"_s;
        QTest::newRow("another user's") << u"owner"_s << u"data/Toolgrove/run"_s;
    }
    void withoutRuntimeFolderTheSocketIsInAFolderOfTheUsersOwn() {
        QFETCH(QString, squatted);
        QFETCH(QString, folder);
        if (squatted == u"owner"_s && ::geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        const QString taken = privateTemporaryFolder();
        const QString elsewhere = m_home.filePath(u"elsewhere"_s);
        QVERIFY(QDir().mkpath(temporaryFolder()));
        QVERIFY(QDir().mkpath(elsewhere));
        if (squatted == u"link"_s) {
            QVERIFY(QFile::link(elsewhere, taken));
        } else if (!squatted.isEmpty()) {
            QVERIFY(QDir().mkdir(taken));
            QVERIFY(::chmod(QFile::encodeName(taken).constData(), squatted == u"open"_s ? 0777 : 0700) == 0);
            if (squatted == u"owner"_s)
                QVERIFY(::chown(QFile::encodeName(taken).constData(), 65534, 65534) == 0);
        }

        QProcess* window = start(Launch{{}, false});
        const QString socket = QDir(m_home.filePath(folder)).filePath(u"org.toolgrove.Toolgrove"_s);
        QTRY_VERIFY_WITH_TIMEOUT(listening(socket), 60000);
        const QFileInfo where(m_home.filePath(folder));
        QVERIFY(!where.isSymLink());
        QCOMPARE(where.ownerId(), ::geteuid());
        QCOMPARE(where.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                         QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions());
        verifyHandsOver(start(Launch{{}, false}));
        QCOMPARE(window->state(), QProcess::Running);
        // Nothing was put into the folder someone else holds.
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        if (!squatted.isEmpty() && squatted != u"link"_s)
            QVERIFY(QDir(taken).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }
};

QTEST_GUILESS_MAIN(InstanceTest)
#include "tst_instance.moc"
