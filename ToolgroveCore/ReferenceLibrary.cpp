/*
 * Writes command examples as JSON, and reads examples and whole description libraries back.
 * parseLibrary() walks the "commands" object and hands each entry's examples to
 * examplesFromJson(). A CoreError from there or from a Json helper ends the walk and discards the
 * entries already gathered, while a direct caller of examplesFromJson() gets the exception itself.
 */
#include "Reference.h"

#include "CoreError.h"
#include "Json.h"

using namespace Qt::Literals::StringLiterals;

// The JSON form of description libraries, apart from the rest of the reference: the build-time
// generator of the bundled table reads the library with exactly these rules.
namespace Reference {

QJsonArray toJson(const QList<Example>& examples) {
    QJsonArray array;
    for (const Example& example : examples)
        array.append(QJsonObject{{u"line"_s, example.line}, {u"summary"_s, example.summary}});
    return array;
}

QList<Example> examplesFromJson(const QJsonValue& value, const QString& key) {
    if (!value.isArray())
        Json::throwWrongType(key);
    QList<Example> examples;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject example = Json::asObject(item, key);
        examples.append({Json::requireString(example, u"line"_s), Json::requireString(example, u"summary"_s)});
    }
    return examples;
}

Table parseLibrary(const QByteArray& bytes) {
    try {
        const QJsonObject root = Json::parseObject(bytes);
        // Checks that the version is there and is an integer; the number itself is dropped, so the
        // parsing below is the same for every version.
        Json::requireInteger(root, u"version"_s);
        const QJsonObject commands = Json::requireObject(root, u"commands"_s);
        Table table;
        table.reserve(commands.size());
        for (auto it = commands.begin(); it != commands.end(); ++it) {
            const QJsonObject entry = Json::asObject(it.value(), u"commands"_s);
            Description description{Json::requireString(entry, u"summary"_s),
                                    categoryFromJson(Json::require(entry, u"category"_s), u"category"_s)};
            // Keywords and examples may be absent, which leaves the list empty. One that is
            // present but malformed throws, and so costs the whole table, not just this entry.
            if (!Json::isAbsent(entry, u"keywords"_s))
                description.keywords = Json::requireStringList(entry, u"keywords"_s);
            if (!Json::isAbsent(entry, u"examples"_s))
                description.examples = examplesFromJson(entry.value(u"examples"_s), u"examples"_s);
            table.insert(it.key(), std::move(description));
        }
        return table;
    } catch (const CoreError&) {
        return {};
    }
}

} // namespace Reference
