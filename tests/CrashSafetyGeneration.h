#pragma once

#include "LibraryState.h"
#include "ScanResult.h"

#include <QTimeZone>

#include <optional>

// The contents the crash-safety writer saves as generation N, and the reverse: which generation a
// file that was read back holds, or nothing when its contents are not one whole generation.
namespace CrashSafetyGeneration {

// Text whose length and letters both change with the generation, so a file that mixed two
// generations, or lost its end, is told apart from every whole one.
inline QString payload(qint64 generation) {
    const qsizetype size = 1000 + (generation * 7919) % 150'000;
    return QString(size, QChar(static_cast<char16_t>(u'a' + generation % 26)));
}

inline LibraryState library(qint64 generation) {
    LibraryState state;
    state.notes.insert(QStringLiteral("generation"), QString::number(generation));
    state.notes.insert(QStringLiteral("payload"), payload(generation));
    state.favorites.insert(QStringLiteral("tool-%1").arg(generation));
    return state;
}

inline ScanResult catalog(qint64 generation) {
    ScanResult result;
    result.directoryCount = generation;
    result.warnings = {payload(generation)};
    result.scannedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + generation, QTimeZone::utc());
    return result;
}

inline std::optional<qint64> generationOf(const LibraryState& state) {
    bool ok = false;
    const qint64 generation = state.notes.value(QStringLiteral("generation")).toLongLong(&ok);
    if (!ok || state != library(generation))
        return std::nullopt;
    return generation;
}

inline std::optional<qint64> generationOf(const ScanResult& result) {
    const qint64 generation = result.directoryCount;
    const ScanResult expected = catalog(generation);
    if (result.warnings != expected.warnings || result.scannedAt != expected.scannedAt || !result.commands.isEmpty() ||
        !result.coverage.isEmpty())
        return std::nullopt;
    return generation;
}

} // namespace CrashSafetyGeneration
