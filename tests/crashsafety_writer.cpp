// Saves the library and the catalog in a loop through the core's persistence, one generation after
// the other, until it is killed: crashsafety_writer FOLDER FIRST-GENERATION. Writes one byte to its
// standard output once the first generation is saved. tst_crashsafety kills it at random moments.
#include "CrashSafetyGeneration.h"

#include "CatalogPersistence.h"
#include "LibraryState.h"
#include "ScanResult.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString libraryPath = folder.filePath(u"library.json"_s);
    const QString catalogPath = folder.filePath(u"catalog.json"_s);
    for (qint64 generation = std::atoll(argv[2]);; ++generation) {
        CatalogPersistence::save(CrashSafetyGeneration::library(generation), libraryPath);
        CatalogPersistence::save(CrashSafetyGeneration::catalog(generation), catalogPath);
        static bool announced = false;
        if (!announced) {
            std::fputc('r', stdout);
            std::fflush(stdout);
            announced = true;
        }
    }
}
