// Saving and loading the catalog file of a 50,000-record scan, against Python's json module
// loading the same file (its process start included).
#include "BenchSupport.h"
#include "CatalogPersistence.h"
#include "ScanResult.h"
#include "SyntheticCatalog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

// An odd number, so each median is a time that was really measured and not a mean of two.
constexpr int rounds = 7;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The Python processes inherit this: their open() takes its text encoding from the locale, and
    // the records contain Chinese.
    qputenv("LC_ALL", "C.UTF-8");
    ScanResult scan;
    scan.commands = SyntheticCatalog::make(50'000);
    for (int i = 0; i < 64; ++i)
        scan.coverage.append({u"/opt/prefix%1/bin"_s.arg(i), u"已扫描"_s, 780});
    scan.warnings = {u"系统权限保护，无法检查：/usr/sbin/authserver"_s};
    scan.directoryCount = 64;
    scan.elapsed = 1.37;
    scan.scannedAt = QDateTime::currentDateTimeUtc();

    QTemporaryDir temp;
    const QString path = temp.filePath(u"catalog.json"_s);
    QList<double> saves, loads, python;
    qsizetype loaded = 0;
    // Saving comes first because both loads read the file it writes. Taking all three in each
    // round spreads changes in the machine's load over them.
    for (int round = 0; round < rounds; ++round) {
        double start = now();
        CatalogPersistence::save(scan, path);
        saves.append(now() - start);

        start = now();
        // The loaded result is a temporary, so destroying it also falls inside the measured time.
        loaded = CatalogPersistence::load<ScanResult>(path).commands.size();
        loads.append(now() - start);

        python.append(
            run({{u"/usr/bin/python3"_s, u"-c"_s, u"import json,sys; json.load(open(sys.argv[1]))"_s, path}}).wall);
    }
    print(u"catalog file: %1 records, %2 MB; save %3 ms; %4 records loaded back"_s.arg(scan.commands.size())
              .arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 1)
              .arg(median(saves) * 1000, 0, 'f', 1)
              .arg(loaded));
    // Seconds become milliseconds here; a load of 120 ms against 150 ms would give 0.8 and meet
    // the goal of 1.
    printRatio(u"catalog"_s, u"load of the 50,000-record file vs python3 json.load"_s, median(loads) * 1000,
               median(python) * 1000, 1.0, u"ms"_s);
    return 0;
}
