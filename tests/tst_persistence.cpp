#include "CatalogPersistence.h"
#include "CoreError.h"
#include "LibraryState.h"
#include "ScanResult.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

ScanResult sampleScan() {
    ScanResult result;
    result.commands = {CommandRecord::make(u"cd"_s, {}, {}, {}, true),
                       CommandRecord::make(u"ls"_s, {u"/bin/ls"_s}, {}, u"/usr/share/man/man1/ls.1.gz"_s, false)};
    result.warnings = {u"无法读取目录：/x"_s};
    result.directoryCount = 2;
    result.elapsed = 1.5;
    result.scannedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    result.coverage = {{u"/bin"_s, u"已扫描"_s, 1}, {u"/x"_s, u"无法读取"_s, 0}};
    return result;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PersistenceTest : public QObject {
    Q_OBJECT

private slots:
    void scanResultRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a/b/c/catalog.json"_s); // folders do not exist yet
        const ScanResult result = sampleScan();
        CatalogPersistence::save(result, path);

        const QByteArray bytes = fileBytes(path);
        QVERIFY(!bytes.contains('\n'));
        QVERIFY(bytes.contains(R"("\/bin\/ls")"));
        QVERIFY(bytes.contains("\"scannedAt\":757382400"));

        const ScanResult loaded = CatalogPersistence::load<ScanResult>(path);
        QCOMPARE(loaded.commands, result.commands);
        QCOMPARE(loaded.warnings, result.warnings);
        QCOMPARE(loaded.directoryCount, 2);
        QCOMPARE(loaded.elapsed, 1.5);
        QCOMPARE(loaded.scannedAt, result.scannedAt);
        QCOMPARE(loaded.coverage.size(), 2);
        QCOMPARE(loaded.coverage[1].status, u"无法读取"_s);
    }

    void fractionalTimeSurvives() {
        QTemporaryDir dir;
        ScanResult result = sampleScan();
        result.scannedAt = QDateTime::fromMSecsSinceEpoch(1'765'000'123'456, QTimeZone::utc());
        CatalogPersistence::save(result, dir.filePath(u"catalog.json"_s));
        QCOMPARE(CatalogPersistence::load<ScanResult>(dir.filePath(u"catalog.json"_s)).scannedAt, result.scannedAt);
    }

    void catalogNeedsEveryKey_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"commands", "warnings", "directoryCount", "elapsed", "scannedAt", "coverage"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void catalogNeedsEveryKey() {
        QFETCH(QString, key);
        QJsonObject object = toJson(sampleScan());
        object.remove(key);
        object.insert(u"extra"_s, true);
        try {
            fromJson<ScanResult>(object);
            QFAIL("loaded a catalog without a required key");
        } catch (const CoreError& error) {
            QCOMPARE(error.message(), u"缺少键 “%1”。"_s.arg(key));
        }
    }

    void extraKeysAreIgnored() {
        QJsonObject object = toJson(sampleScan());
        object.insert(u"future"_s, QJsonArray{1, 2});
        QCOMPARE(fromJson<ScanResult>(object).commands.size(), 2);
    }

    void brokenFilesFail_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not json") << QByteArray("{\"commands\":[");
        QTest::newRow("array at top") << QByteArray("[]");
        QTest::newRow("coverage without count")
            << QByteArray(R"({"commands":[],"warnings":[],"directoryCount":0,"elapsed":0,"scannedAt":0,)"
                          R"("coverage":[{"path":"/bin","status":"x"}]})");
        QTest::newRow("fractional directory count") << QByteArray(
            R"({"commands":[],"warnings":[],"directoryCount":1.5,"elapsed":0,"scannedAt":0,"coverage":[]})");
    }
    void brokenFilesFail() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"catalog.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY_THROWS_EXCEPTION(CoreError, CatalogPersistence::load<ScanResult>(path));
    }

    void missingFileFails() {
        QTemporaryDir dir;
        try {
            CatalogPersistence::load<LibraryState>(dir.filePath(u"library.json"_s));
            QFAIL("loaded a missing file");
        } catch (const CoreError& error) {
            QVERIFY(error.message().startsWith(u"无法读取文件"_s));
        }
    }

    void emptyLibraryRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"library.json"_s);
        CatalogPersistence::save(LibraryState(), path);
        QCOMPARE(CatalogPersistence::load<LibraryState>(path), LibraryState());
        const QJsonObject written = QJsonDocument::fromJson(fileBytes(path)).object();
        QCOMPARE(written.size(), 5);
    }

    // A failed save reports a Chinese description and leaves the previous file byte for byte.
    void failedSavesKeepThePreviousFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("not finite") << u"nan"_s;
        QTest::newRow("infinite") << u"inf"_s;
        QTest::newRow("folder cannot be created") << u"blocked-folder"_s;
        QTest::newRow("read-only folder") << u"read-only"_s;
    }
    void failedSavesKeepThePreviousFile() {
        QFETCH(QString, fault);
        if (fault == u"read-only"_s && ::geteuid() == 0)
            QSKIP("the superuser may write into read-only folders");
        QTemporaryDir dir;
        QString path = dir.filePath(u"data/catalog.json"_s);
        CatalogPersistence::save(sampleScan(), path);
        const QByteArray before = fileBytes(path);

        ScanResult result = sampleScan();
        result.warnings.append(u"new"_s);
        if (fault == u"nan"_s)
            result.elapsed = std::numeric_limits<double>::quiet_NaN();
        if (fault == u"inf"_s)
            result.elapsed = std::numeric_limits<double>::infinity();
        if (fault == u"blocked-folder"_s)
            path = dir.filePath(u"data/catalog.json/inner/catalog.json"_s); // a file stands where a folder must
        if (fault == u"read-only"_s)
            QVERIFY(QFile::setPermissions(dir.filePath(u"data"_s), QFile::ReadOwner | QFile::ExeOwner));

        try {
            CatalogPersistence::save(result, path);
            QFAIL("the save succeeded");
        } catch (const CoreError& error) {
            QVERIFY(!error.message().isEmpty());
            QVERIFY2(!error.message().contains(u"error"_s, Qt::CaseInsensitive), qPrintable(error.message()));
        }
        QFile::setPermissions(dir.filePath(u"data"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(fileBytes(dir.filePath(u"data/catalog.json"_s)), before);
        QCOMPARE(QDir(dir.filePath(u"data"_s)).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

QTEST_GUILESS_MAIN(PersistenceTest)
#include "tst_persistence.moc"
