#pragma once

#include "CommandRecord.h"
#include "Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What happened to one directory of a scan.
struct DirectoryCoverage {
    QString path; // as it was given to the scanner
    QString status;
    qint64 executableCount = 0;
};

// The outcome of one scan: the catalog, its warnings, per-directory coverage and timing.
struct ScanResult {
    QList<CommandRecord> commands; // one per name, in name order
    QStringList warnings;
    qint64 directoryCount = 0; // coverage entries read to the end
    double elapsed = 0;        // seconds
    QDateTime scannedAt;
    QList<DirectoryCoverage> coverage;
};

QJsonObject toJson(const ScanResult& result);
template <> ScanResult fromJson<ScanResult>(const QJsonObject& object);
