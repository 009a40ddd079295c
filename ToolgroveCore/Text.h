#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Small text helpers shared by the core: user-perceived character counts and strict UTF-8.
namespace Text {

// Number of user-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(QStringView text);

// The first `count` user-perceived characters of `text` (all of it when shorter).
QString leftGraphemes(const QString& text, qsizetype count);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing cut off).
bool isValidUtf8(QByteArrayView bytes);

// The key that orders command names by Unicode scalar values, canonically equivalent names equal:
// compared as bytes, the composed UTF-8 of the name.
QByteArray nameSortKey(const QString& name);
// The same order without making a key for every name: the name in its composed form (the name itself,
// shared, for nearly every name), compared by codePointLess.
QString composedName(const QString& name);
// Whether composedName() would give another text than `name` itself.
bool needsComposing(QStringView name);
// Whether `left` comes before `right` in the order of Unicode scalar values (UTF-16's own order puts
// characters beyond U+FFFF before U+E000 to U+FFFF).
bool codePointLess(QStringView left, QStringView right);

// Decodes strict UTF-8; nothing when the bytes are not well-formed.
std::optional<QString> decodeUtf8(QByteArrayView bytes);

} // namespace Text
