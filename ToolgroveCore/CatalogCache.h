#pragma once

#include "ScanResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A compact binary copy of "catalog.json" kept beside it, which a start-up decodes many times faster
// than the JSON. The JSON file stays the catalog: the copy names the exact file it was made from (its
// stamp), so a copy that is older than the catalog, made by another version of the format, cut short
// or otherwise damaged is never used, only made again. Every text occurs once in the copy, and the
// records decoded from it share those texts (categories, sources, summaries that recur).
namespace CatalogCache {

inline const QString fileName = QStringLiteral("catalog.cache");
// Texts in UTF-16 take at most twice the bytes of the JSON catalog's largest size.
inline constexpr qint64 maxFileBytes = 200'000'000;

// The copy of `result` as made from the catalog file whose stamp is `catalogStamp`.
QByteArray encode(const ScanResult& result, const QByteArray& catalogStamp);
// The catalog in the file open at `fd`, read from its current position to its end, when that is a
// whole, undamaged copy of this format made from the file whose stamp is `catalogStamp`; nothing
// otherwise. The file is read in parts through one small buffer.
std::optional<ScanResult> decode(int fd, const QByteArray& catalogStamp);

} // namespace CatalogCache
