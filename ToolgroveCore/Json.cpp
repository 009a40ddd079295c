/*
 * Turns JSON objects into bytes and back, and checks each value as it is taken out. Both encoders
 * go through encodeWith(), which refuses non-finite numbers before it writes. On the way in,
 * parseObject() accepts only an object at the top, and the require functions then fetch a key with
 * require() and test its type, so a failure surfaces as a CoreError with text for the user. Dates
 * travel as plain doubles, shifted between the 1970 and 2001 epochs. Nothing here keeps state
 * between calls.
 */
#include "Json.h"

#include "CoreError.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Json {

namespace {

// Walks the value recursively and stops at the first number that is infinite or NaN. Strings,
// booleans and null hold no number and pass, as do empty arrays and objects.
bool allFinite(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return allFinite(v); });
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue& v) { return allFinite(v); });
    }
    default:
        return true;
    }
}

QByteArray encodeWith(const QJsonObject& object, QJsonDocument::JsonFormat format) {
    // This has to come before toJson(): JSON has no form for infinity or NaN, and Qt would write
    // null in their place, so the number would be lost without an error.
    if (!allFinite(object))
        throw CoreError(u"无法编码数据：数值不是有限数。"_s);
    QByteArray bytes = QJsonDocument(object).toJson(format);
    // A "/" can only stand inside a string in JSON text, so replacing every one is exact.
    bytes.replace('/', "\\/");
    return bytes;
}

// Qt's parse error texts are English; the user reads these.
QString parseProblem(QJsonParseError::ParseError error) {
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        return u"对象没有正确结束"_s;
    case QJsonParseError::MissingNameSeparator:
        return u"键后缺少冒号"_s;
    case QJsonParseError::UnterminatedArray:
        return u"数组没有正确结束"_s;
    case QJsonParseError::MissingValueSeparator:
        return u"值之间缺少逗号"_s;
    case QJsonParseError::IllegalValue:
        return u"含有无效的值"_s;
    case QJsonParseError::TerminationByNumber:
        return u"数据在数字处意外结束"_s;
    case QJsonParseError::IllegalNumber:
        return u"数字格式无效"_s;
    case QJsonParseError::IllegalEscapeSequence:
        return u"含有无效的转义序列"_s;
    case QJsonParseError::IllegalUTF8String:
        return u"文本不是有效的 UTF-8"_s;
    case QJsonParseError::UnterminatedString:
        return u"字符串缺少结束引号"_s;
    case QJsonParseError::MissingObject:
        return u"缺少对象"_s;
    case QJsonParseError::DeepNesting:
        return u"嵌套层级过深"_s;
    case QJsonParseError::DocumentTooLarge:
        return u"数据过大"_s;
    case QJsonParseError::GarbageAtEnd:
        return u"数据末尾有多余内容"_s;
    default:
        return u"格式错误"_s;
    }
}

// The range of dates the program reads: the years 1 to 9999, in seconds since 1970.
constexpr double earliestUnixSeconds = -62135596800.0;
// The last whole second of the year 9999. The comparison in toDate() includes it, but a time even
// half a second later is refused.
constexpr double latestUnixSeconds = 253402300799.0;

} // namespace

QByteArray encode(const QJsonObject& object) {
    return encodeWith(object, QJsonDocument::Compact);
}

QByteArray encodeIndented(const QJsonObject& object) {
    return encodeWith(object, QJsonDocument::Indented);
}

QJsonObject parseObject(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Empty input is also a parse error for Qt, so it is tested first to get its own message
    // instead of a byte offset. Input of nothing but white space counts as empty.
    if (error.error != QJsonParseError::NoError && bytes.trimmed().isEmpty())
        throw CoreError(u"数据为空，不是有效的 JSON。"_s);
    if (error.error != QJsonParseError::NoError)
        throw CoreError(u"数据不是有效的 JSON（第 %1 字节附近：%2）。"_s.arg(error.offset).arg(parseProblem(error.error)));
    // A valid document can still have an array at the top, which the readers below could not look
    // keys up in.
    if (!document.isObject())
        throw CoreError(u"数据格式不正确：顶层应为 JSON 对象。"_s);
    return document.object();
}

// Milliseconds since 1970 become seconds since 2001, fractions kept: 2001-01-01 00:00:01.500 UTC
// is 978307201500 ms, hence 978307201.5 - 978307200 = 1.5.
double fromDate(const QDateTime& date) {
    return date.toMSecsSinceEpoch() / 1000.0 - referenceDateOffset;
}

QDateTime toDate(double secondsSinceReferenceDate) {
    const double unixSeconds = secondsSinceReferenceDate + referenceDateOffset;
    // Tested before the conversion to an integer, which is undefined for numbers out of its range.
    if (!(unixSeconds >= earliestUnixSeconds && unixSeconds <= latestUnixSeconds))
        return {};
    // Rounded, not truncated: a decimal fraction is seldom exact in a double, and a product just
    // below a whole millisecond would otherwise lose one.
    const double msecs = std::round(unixSeconds * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs), QTimeZone::utc());
}

// Turns the invalid date that toDate() returns for a number out of range into an error, so callers
// receive a valid date or none at all.
QDateTime requireDate(const QJsonObject& object, const QString& key) {
    const QDateTime date = toDate(requireDouble(object, key));
    if (!date.isValid())
        throw CoreError(u"键 “%1” 的时间超出可表示的范围。"_s.arg(key));
    return date;
}

// Declared [[noreturn]], so the checks that call it can go straight on to the conversion below
// them.
void throwWrongType(const QString& key) {
    throw CoreError(u"键 “%1” 的值类型不正确。"_s.arg(key));
}

// Only a missing key fails here. A key holding null is returned as null and is then refused by the
// type test of the caller.
QJsonValue require(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw CoreError(u"缺少键 “%1”。"_s.arg(key));
    return *it;
}

QString asString(const QJsonValue& value, const QString& key) {
    if (!value.isString())
        throwWrongType(key);
    return value.toString();
}

QJsonObject asObject(const QJsonValue& value, const QString& key) {
    if (!value.isObject())
        throwWrongType(key);
    return value.toObject();
}

// One item that is not a string fails the whole list; the error names the key of the list, not the
// position of the item. Order and duplicates are kept.
QStringList asStringList(const QJsonValue& value, const QString& key) {
    if (!value.isArray())
        throwWrongType(key);
    const QJsonArray array = value.toArray();
    QStringList strings;
    strings.reserve(array.size());
    for (const QJsonValue& item : array)
        strings.append(asString(item, key));
    return strings;
}

QString requireString(const QJsonObject& object, const QString& key) {
    return asString(require(object, key), key);
}

bool requireBool(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isBool())
        throwWrongType(key);
    return value.toBool();
}

double requireDouble(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isDouble())
        throwWrongType(key);
    return value.toDouble();
}

qint64 requireInteger(const QJsonObject& object, const QString& key) {
    const double number = requireDouble(object, key);
    // Accepts whole numbers only, up to 2^53 in magnitude, the limit below which a double tells
    // all neighbouring integers apart: 3.0 gives 3, while 3.5 throws. NaN fails the first test and
    // infinity the second, so the cast below stays within the range of qint64.
    if (std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        throwWrongType(key);
    return static_cast<qint64>(number);
}

QJsonArray requireArray(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isArray())
        throwWrongType(key);
    return value.toArray();
}

QJsonObject requireObject(const QJsonObject& object, const QString& key) {
    return asObject(require(object, key), key);
}

QStringList requireStringList(const QJsonObject& object, const QString& key) {
    return asStringList(require(object, key), key);
}

bool isAbsent(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    return it == object.constEnd() || it->isNull();
}

QJsonArray toArray(const QStringList& strings) {
    return QJsonArray::fromStringList(strings);
}

// A QSet has no defined order, so equal sets may give arrays in different orders.
QJsonArray toArray(const QSet<QString>& strings) {
    QJsonArray array;
    for (const QString& s : strings)
        array.append(s);
    return array;
}

} // namespace Json
