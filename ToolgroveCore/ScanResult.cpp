/*
 * Converts a scan result to a JSON object and back, using the same keys in both directions.
 * Commands go through the conversions of CommandRecord, while coverage entries are written and
 * read here. Reading asks for each key through a require helper and has no defaults, so a key
 * renamed on one side must be renamed on the other.
 */
#include "ScanResult.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject toJson(const ScanResult& result) {
    QJsonArray commands;
    for (const CommandRecord& record : result.commands)
        commands.append(toJson(record));
    QJsonArray coverage;
    for (const DirectoryCoverage& entry : result.coverage) {
        coverage.append(QJsonObject{
            {u"path"_s, entry.path},
            {u"status"_s, entry.status},
            {u"executableCount"_s, entry.executableCount},
        });
    }
    return QJsonObject{
        {u"commands"_s, commands},
        {u"warnings"_s, Json::toArray(result.warnings)},
        {u"directoryCount"_s, result.directoryCount},
        {u"elapsed"_s, result.elapsed},
        {u"scannedAt"_s, Json::fromDate(result.scannedAt)},
        {u"coverage"_s, coverage},
    };
}

template <> ScanResult fromJson<ScanResult>(const QJsonObject& object) {
    ScanResult result;
    const QJsonArray commands = Json::requireArray(object, u"commands"_s);
    result.commands.reserve(commands.size());
    // A faulty element is reported under the key of its array, not by its position.
    for (const QJsonValue& value : commands)
        result.commands.append(fromJson<CommandRecord>(Json::asObject(value, u"commands"_s)));
    result.warnings = Json::requireStringList(object, u"warnings"_s);
    result.directoryCount = Json::requireInteger(object, u"directoryCount"_s);
    result.elapsed = Json::requireDouble(object, u"elapsed"_s);
    result.scannedAt = Json::requireDate(object, u"scannedAt"_s);
    for (const QJsonValue& value : Json::requireArray(object, u"coverage"_s)) {
        const QJsonObject entry = Json::asObject(value, u"coverage"_s);
        // The values fill the fields by position: path and status are both strings, so swapping
        // them would still compile.
        result.coverage.append(DirectoryCoverage{Json::requireString(entry, u"path"_s),
                                                 Json::requireString(entry, u"status"_s),
                                                 Json::requireInteger(entry, u"executableCount"_s)});
    }
    return result;
}
