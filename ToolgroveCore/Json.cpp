#include "Json.h"

#include "CoreError.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Json {

namespace {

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
    if (!allFinite(object))
        throw CoreError(u"无法编码数据：数值不是有限数。"_s);
    QByteArray bytes = QJsonDocument(object).toJson(format);
    // A "/" can only stand inside a string in JSON text, so replacing every one is exact.
    bytes.replace('/', "\\/");
    return bytes;
}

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
    if (error.error != QJsonParseError::NoError)
        throw CoreError(u"数据不是有效的 JSON（第 %1 字节附近：%2）。"_s.arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        throw CoreError(u"数据格式不正确：顶层应为 JSON 对象。"_s);
    return document.object();
}

double fromDate(const QDateTime& date) {
    return date.toMSecsSinceEpoch() / 1000.0 - referenceDateOffset;
}

QDateTime toDate(double secondsSinceReferenceDate) {
    const double msecs = std::round((secondsSinceReferenceDate + referenceDateOffset) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs), QTimeZone::utc());
}

void throwWrongType(const QString& key) {
    throw CoreError(u"键 “%1” 的值类型不正确。"_s.arg(key));
}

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

QJsonArray toArray(const QSet<QString>& strings) {
    QJsonArray array;
    for (const QString& s : strings)
        array.append(s);
    return array;
}

} // namespace Json
