// The window is single: a second start of the real program hands over to the running window and
// ends; a socket left by a window that was killed does not keep the next window from taking over.
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class InstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;

    QString runtimeFolder() const { return m_home.filePath(u"run"_s); }
    QString socketPath() const { return QDir(runtimeFolder()).filePath(u"org.toolgrove.Toolgrove"_s); }

    // The program with a home, data and runtime folder of the test's own, on the offscreen platform.
    QProcess* start(const QStringList& arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, m_home.path());
        environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.remove(u"XDG_ACTIVATION_TOKEN"_s);
        environment.remove(u"DESKTOP_STARTUP_ID"_s);
        auto& process = m_processes.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(TOOLGROVE_BINARY), arguments);
        return process.get();
    }

    // Whether a window listens on the socket: one left by a killed window refuses the connection.
    bool listening() const {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        return socket.waitForConnected(1000);
    }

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
};

QTEST_GUILESS_MAIN(InstanceTest)
#include "tst_instance.moc"
