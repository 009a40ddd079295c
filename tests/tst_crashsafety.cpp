#include "CatalogPersistence.h"
#include "CoreError.h"
#include "CrashSafetyGeneration.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kills = 200;

// The writer, running until it is killed; its standard output is the read end of `announcement`.
struct Writer {
    pid_t pid = -1;
    int announcement = -1;
};

Writer startWriter(const QString& folder, qint64 firstGeneration) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        qFatal("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    QByteArray program(CRASHSAFETY_WRITER);
    QByteArray where = QFile::encodeName(folder);
    QByteArray first = QByteArray::number(firstGeneration);
    char* argv[] = {program.data(), where.data(), first.data(), nullptr};
    Writer writer;
    if (::posix_spawn(&writer.pid, argv[0], &actions, nullptr, argv, environ) != 0)
        qFatal("cannot start the writer");
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    writer.announcement = ends[0];
    return writer;
}

// Waits until the writer has saved its first generation; false when it ended without.
bool waitUntilWriting(const Writer& writer) {
    pollfd ready{writer.announcement, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 60'000) == 1 && ::read(writer.announcement, &byte, 1) == 1;
}

// Whatever the file holds: the generation, or a description of what is wrong with it.
template <typename T> std::optional<qint64> generationIn(const QString& path, QString& problem) {
    try {
        const std::optional<qint64> generation = CrashSafetyGeneration::generationOf(CatalogPersistence::load<T>(path));
        if (!generation)
            problem = u"“%1” holds no whole generation"_s.arg(path);
        return generation;
    } catch (const CoreError& error) {
        problem = error.message();
        return std::nullopt;
    }
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT

private slots:
    // The writer saves both files in a loop and is killed at random moments. After every kill the
    // strict loaders read each file whole, as the last generation saved or the one before it.
    void killedWhileSaving() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString library = temp.filePath(u"library.json"_s);
        const QString catalog = temp.filePath(u"catalog.json"_s);
        CatalogPersistence::save(CrashSafetyGeneration::library(0), library);
        CatalogPersistence::save(CrashSafetyGeneration::catalog(0), catalog);

        qint64 libraryGeneration = 0, catalogGeneration = 0;
        QSet<QString> leftovers;
        for (int kill = 0; kill < kills; ++kill) {
            const Writer writer = startWriter(temp.path(), std::max(libraryGeneration, catalogGeneration) + 1);
            const bool writing = waitUntilWriting(writer);
            // Most saves take well under a few milliseconds: the kill lands anywhere in the next ones.
            if (writing)
                QThread::usleep(QRandomGenerator::global()->bounded(4000));
            ::kill(writer.pid, SIGKILL);
            int status = 0;
            ::waitpid(writer.pid, &status, 0);
            ::close(writer.announcement);
            QVERIFY2(writing, "the writer ended before it saved anything");

            QString problem;
            const std::optional<qint64> libraryNow = generationIn<LibraryState>(library, problem);
            QVERIFY2(libraryNow, qPrintable(u"after kill %1: %2"_s.arg(kill).arg(problem)));
            const std::optional<qint64> catalogNow = generationIn<ScanResult>(catalog, problem);
            QVERIFY2(catalogNow, qPrintable(u"after kill %1: %2"_s.arg(kill).arg(problem)));
            // Never an older file than one read before; the catalog is saved after the library.
            QVERIFY(*libraryNow >= libraryGeneration && *catalogNow >= catalogGeneration);
            QVERIFY(*catalogNow == *libraryNow || *catalogNow == *libraryNow - 1);
            libraryGeneration = *libraryNow;
            catalogGeneration = *catalogNow;

            const QStringList names = QDir(temp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString& name : names) {
                if (name != u"library.json"_s && name != u"catalog.json"_s)
                    leftovers.insert(name);
            }
        }
        // Temporary files a kill left behind are the start-up clean-up's to remove; count them, and
        // those among them that hold a whole generation.
        qsizetype whole = 0;
        for (const QString& name : std::as_const(leftovers)) {
            const QString path = temp.filePath(name);
            QString problem;
            whole += (name.contains(u"library.json"_s) ? generationIn<LibraryState>(path, problem)
                                                       : generationIn<ScanResult>(path, problem))
                         ? 1
                         : 0;
        }
        qInfo("%d kills, last generations %lld and %lld, %lld temporary files left behind (%lld whole)", kills,
              static_cast<long long>(libraryGeneration), static_cast<long long>(catalogGeneration),
              static_cast<long long>(leftovers.size()), static_cast<long long>(whole));
    }
};

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "tst_crashsafety.moc"
