// Scan of a generated tree of 64 directories holding 50,000 entries (executables, plain files and
// links) against GNU find over the same directories. The figure is CPU time: the scan's pause
// after every 128th entry is sleep, so its wall time is reported beside it for information only.
#include "BenchSupport.h"
#include "CommandScanner.h"
#include "ManualReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

constexpr int directoryCount = 64;
constexpr int entryCount = 50'000;
constexpr int rounds = 7;

// Command-like names: a stem, a tail, and a number that keeps them apart.
QByteArray entryName(std::mt19937& random, int index) {
    static const char* const stems[] = {"git",  "ssh",   "py",    "gcc",   "zip",  "tar",   "curl", "node", "perl",
                                        "kube", "clang", "gnome", "x11",   "lua",  "cargo", "ruby", "make", "sed",
                                        "awk",  "fmt",   "nm",    "strip", "qemu", "vim",   "pdf",  "img",  "snd"};
    static const char* const tails[] = {"", "-config", "-helper", "d", "ctl", "-dump", "2", "3.11", "-wrapper"};
    QByteArray name = stems[random() % std::size(stems)];
    name += tails[random() % std::size(tails)];
    name += '-';
    name += QByteArray::number(index);
    return name;
}

// Per folder, in every ten entries: four executables, four plain files, a link to an executable
// and a link that is either dangling or points at a plain file.
QStringList makeTree(const QString& root) {
    std::mt19937 random(20240601);
    QStringList directories;
    for (int d = 0; d < directoryCount; ++d) {
        directories.append(root + u"/prefix%1/bin"_s.arg(d, 2, 10, QChar(u'0')));
        QDir().mkpath(directories.last());
    }
    int made = 0;
    for (int d = 0; d < directoryCount; ++d) {
        const QByteArray folder = QFile::encodeName(directories[d]);
        const int count = entryCount / directoryCount + (d < entryCount % directoryCount ? 1 : 0);
        QByteArray lastExecutable, lastPlain;
        for (int j = 0; j < count; ++j, ++made) {
            const QByteArray path = folder + '/' + entryName(random, made);
            const int kind = j % 10;
            if (kind < 8) {
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, kind < 4 ? 0755 : 0644);
                if (fd < 0)
                    qFatal("cannot create the tree");
                ::close(fd);
                (kind < 4 ? lastExecutable : lastPlain) = path;
            } else if (kind == 8) {
                ::symlink(lastExecutable.constData(), path.constData());
            } else {
                ::symlink(j % 20 == 9 ? "/nonexistent/target" : lastPlain.constData(), path.constData());
            }
        }
    }
    return directories;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qputenv("LC_ALL", "C.UTF-8");
    QTemporaryDir temp;
    if (!temp.isValid())
        qFatal("no temporary folder");
    const QStringList directories = makeTree(temp.path());
    print(u"scan: %1 folders, %2 entries under %3"_s.arg(directoryCount).arg(entryCount).arg(temp.path()));

    QStringList find{u"/usr/bin/find"_s};
    find += directories;
    find += {u"-maxdepth"_s, u"1"_s, u"-type"_s, u"f"_s, u"-perm"_s, u"/111"_s};
    const QString listing = temp.filePath(u"find.txt"_s);

    const ScanLimits limits{50'000, 20};
    // Warm the caches of both before measuring.
    run({find}, {}, listing);
    ScanResult result = CommandScanner::scan(directories, false, limits);

    // Thread CPU at the start, after the last folder (from the progress call) and at the end: the
    // scan's phases are the manual index and the folder loop, then the builtins and the records.
    // find -L follows links as the scan must, so it does the same file-system work.
    QStringList findFollowing = find;
    findFollowing.insert(1, u"-L"_s);
    QList<double> ourCpu, ourWall, peerCpu, peerWall, loopCpu, recordCpu, followingCpu;
    for (int round = 0; round < rounds; ++round) {
        result = {};
        double afterLastFolder = 0;
        const auto progress = [&](qsizetype position, qsizetype total) {
            if (position == total)
                afterLastFolder = threadCpu();
        };
        const double cpuBefore = threadCpu();
        const double wallBefore = now();
        result = CommandScanner::scan(directories, false, limits, progress);
        ourWall.append(now() - wallBefore);
        const double cpuAfter = threadCpu();
        ourCpu.append(cpuAfter - cpuBefore);
        loopCpu.append(afterLastFolder - cpuBefore);
        recordCpu.append(cpuAfter - afterLastFolder);

        const Usage peer = run({find});
        peerCpu.append(peer.cpu);
        peerWall.append(peer.wall);
        followingCpu.append(run({findFollowing}).cpu);
    }

    qsizetype found = 0;
    for (const CommandRecord& record : std::as_const(result.commands))
        found += record.paths.size();
    QFile listed(listing);
    listed.open(QIODevice::ReadOnly);
    const qsizetype findCount = listed.readAll().count('\n');
    print(u"  scan: %1 executable paths, %2 names, %3 folders complete; find listed %4 regular executables "
          "(it does not follow links)"_s.arg(found)
              .arg(result.commands.size())
              .arg(result.directoryCount)
              .arg(findCount));
    print(u"  scan wall %1 ms (of which about %2 ms are the mandated pauses), find wall %3 ms"_s
              .arg(median(ourWall) * 1000, 0, 'f', 1)
              .arg(entryCount / 128 * 1.06, 0, 'f', 0)
              .arg(median(peerWall) * 1000, 0, 'f', 1));
    QList<double> indexCpu;
    for (int round = 0; round < rounds; ++round) {
        const double before = threadCpu();
        const auto manuals = ManualReader::index(directories);
        indexCpu.append(threadCpu() - before);
    }
    print(u"  scan CPU by phase: manual index %1 ms, folder loop %2 ms, records %3 ms"_s
              .arg(median(indexCpu) * 1000, 0, 'f', 1)
              .arg((median(loopCpu) - median(indexCpu)) * 1000, 0, 'f', 1)
              .arg(median(recordCpu) * 1000, 0, 'f', 1));
    printRatio(u"scan"_s, u"CPU, 64 folders / 50,000 entries vs find"_s, median(ourCpu) * 1000, median(peerCpu) * 1000,
               1.0, u"ms"_s);
    printRatio(u"scan"_s, u"CPU, same tree vs find -L (follows links like the scan)"_s, median(ourCpu) * 1000,
               median(followingCpu) * 1000, 1.0, u"ms"_s);
    return 0;
}
