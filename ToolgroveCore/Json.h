#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

// The JSON conventions of every file the program writes and reads: compact output with "/" written
// as "\/", points in time as seconds since 2001-01-01 00:00:00 UTC, non-finite numbers refused, and
// strict readers whose errors name the offending key in Chinese.
namespace Json {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr double referenceDateOffset = 978307200.0;

// Compact encoding; throws CoreError when the value holds a non-finite number.
QByteArray encode(const QJsonObject& object);

// Indented encoding with keys in ascending order (the exported description package).
QByteArray encodeIndented(const QJsonObject& object);

// Parses a document whose top level must be an object; throws CoreError otherwise.
QJsonObject parseObject(const QByteArray& bytes);

double fromDate(const QDateTime& date);
// An invalid QDateTime for a number outside the years 1 to 9999 (or not finite).
QDateTime toDate(double secondsSinceReferenceDate);

// Strict readers: a missing key or a wrong type throws CoreError naming the key.
QJsonValue require(const QJsonObject& object, const QString& key);
QString requireString(const QJsonObject& object, const QString& key);
bool requireBool(const QJsonObject& object, const QString& key);
double requireDouble(const QJsonObject& object, const QString& key);
qint64 requireInteger(const QJsonObject& object, const QString& key);
// A point in time in seconds since 2001; a number outside the years 1 to 9999 throws.
QDateTime requireDate(const QJsonObject& object, const QString& key);
QJsonArray requireArray(const QJsonObject& object, const QString& key);
QJsonObject requireObject(const QJsonObject& object, const QString& key);
QStringList requireStringList(const QJsonObject& object, const QString& key);

// Readers of values already taken from their key; `key` only names the place in errors.
QString asString(const QJsonValue& value, const QString& key);
QJsonObject asObject(const QJsonValue& value, const QString& key);
QStringList asStringList(const QJsonValue& value, const QString& key);

// True when the key is missing or null: optional keys treat both as absent.
bool isAbsent(const QJsonObject& object, const QString& key);

[[noreturn]] void throwWrongType(const QString& key);

QJsonArray toArray(const QStringList& strings);
QJsonArray toArray(const QSet<QString>& strings);

} // namespace Json

// Each persisted type specialises this reader next to its JSON writer `toJson`.
template <typename T> T fromJson(const QJsonObject& object);
