// The console program against the manual-page tools that answer the same questions in English:
// `toolgrove what ls` against `whatis ls`, and `toolgrove search 压缩` against `apropos compress`
// (the same idea, a similar number of hits). Whole processes, started alternately in the same run,
// over this machine's own catalog, which `toolgrove scan` first writes into a temporary data folder.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

constexpr int warmUp = 3;
constexpr int rounds = 31;

qsizetype lineCount(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

struct Figures {
    double ourWall;
    double peerWall;
    double ourCpu;
    double peerCpu;
};

// Medians over rounds in which ours and the peer run one after the other, so that both meet the
// same state of the machine.
Figures compare(const QStringList& ours, const QStringList& peer) {
    for (int i = 0; i < warmUp; ++i) {
        run({ours});
        run({peer});
    }
    QList<double> ourWall, peerWall, ourCpu, peerCpu;
    for (int i = 0; i < rounds; ++i) {
        const Usage a = run({ours});
        const Usage b = run({peer});
        ourWall.append(a.wall);
        ourCpu.append(a.cpu);
        peerWall.append(b.wall);
        peerCpu.append(b.cpu);
    }
    return {median(ourWall) * 1000, median(peerWall) * 1000, median(ourCpu) * 1000, median(peerCpu) * 1000};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString toolgrove = QStringLiteral(TOOLGROVE_BINARY);
    const QString whatis = u"/usr/bin/whatis"_s;
    const QString apropos = u"/usr/bin/apropos"_s;
    for (const QString& program : {whatis, apropos}) {
        if (!QFileInfo(program).isExecutable())
            qFatal("%s is missing: install man-db (scripts/setup.sh --bench)", qPrintable(program));
    }
    // whatis and apropos read the manual-page index, which a fresh installation may lack yet.
    QProcess check;
    check.setStandardOutputFile(QProcess::nullDevice());
    check.setStandardErrorFile(QProcess::nullDevice());
    check.start(whatis, {u"ls"_s});
    if ((!check.waitForFinished() || check.exitCode() != 0) && QFileInfo(u"/usr/bin/mandb"_s).isExecutable())
        QProcess::execute(u"/usr/bin/mandb"_s, {u"--quiet"_s});
    QTemporaryDir data;
    if (!data.isValid())
        qFatal("no temporary folder");
    // The console program reads and writes its files in $XDG_DATA_HOME/Toolgrove; the user's own
    // catalog stays untouched.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qputenv("LC_ALL", "C.UTF-8");

    const QString listing = data.filePath(u"listing.txt"_s);
    run({{toolgrove, u"scan"_s}}, {}, listing);
    QFile summary(listing);
    summary.open(QIODevice::ReadOnly);
    print(u"cli: this machine's catalog: "_s + QString::fromUtf8(summary.readAll()).trimmed());

    const QStringList what{toolgrove, u"what"_s, u"ls"_s};
    const QStringList peerWhat{whatis, u"ls"_s};
    const QStringList search{toolgrove, u"search"_s, u"压缩"_s};
    const QStringList peerSearch{apropos, u"compress"_s};
    run({search}, {}, listing);
    const qsizetype ourHits = lineCount(listing);
    run({peerSearch}, {}, listing);
    const qsizetype peerHits = lineCount(listing);
    print(u"  toolgrove search 压缩: %1 hits; apropos compress: %2 hits"_s.arg(ourHits).arg(peerHits));

    const Figures lookup = compare(what, peerWhat);
    const Figures searching = compare(search, peerSearch);
    print(u"  CPU per process: what %1 ms, whatis %2 ms; search %3 ms, apropos %4 ms"_s
              .arg(lookup.ourCpu, 0, 'f', 1)
              .arg(lookup.peerCpu, 0, 'f', 1)
              .arg(searching.ourCpu, 0, 'f', 1)
              .arg(searching.peerCpu, 0, 'f', 1));
    printRatio(u"cli"_s, u"wall, toolgrove what ls vs whatis ls"_s, lookup.ourWall, lookup.peerWall, 1.0, u"ms"_s);
    printRatio(u"cli"_s, u"wall, toolgrove search 压缩 vs apropos compress"_s, searching.ourWall, searching.peerWall,
               1.0, u"ms"_s);
    return 0;
}
