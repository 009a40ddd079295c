#include "cli/CatalogLookup.h"

#include "Json.h"

using namespace Qt::Literals::StringLiterals;

namespace CatalogLookup {

namespace {

// The bytes `"name":"<name>"` exactly as the catalog writer produces them. Inside a JSON string
// every quote is escaped, so these bytes can only be a real key and value.
QByteArray namePair(const QString& name) {
    const QByteArray object = Json::encode(QJsonObject{{u"name"_s, name}});
    return object.mid(1, object.size() - 2); // without the braces
}

// The object that holds the byte at `offset`: [start, end) of its braces, found by one pass over
// the document that tells structure from string contents. Nothing when the offset lies inside a
// string, or the object is not a record of the "commands" array (depth three: the document, the
// array, the record).
std::optional<std::pair<qsizetype, qsizetype>> enclosingRecord(const QByteArray& json, qsizetype offset) {
    const char* const data = json.constData();
    const qsizetype size = json.size();
    QList<qsizetype> open; // offsets of the open braces and brackets
    bool inString = false;
    qsizetype start = -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (i == offset) {
            if (inString || open.size() != 3 || data[open.last()] != '{')
                return std::nullopt;
            start = open.last();
        }
        const char c = data[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            open.append(i);
            break;
        case '}':
        case ']':
            if (open.isEmpty())
                return std::nullopt;
            if (open.last() == start)
                return std::pair(start, i + 1);
            open.removeLast();
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QList<CommandRecord>> records(const QByteArray& catalog, const QStringList& names) {
    QList<CommandRecord> found;
    found.reserve(names.size());
    for (const QString& name : names) {
        const qsizetype offset = catalog.indexOf(namePair(name));
        if (offset < 0)
            return std::nullopt;
        const auto span = enclosingRecord(catalog, offset);
        if (!span)
            return std::nullopt;
        try {
            CommandRecord record =
                fromJson<CommandRecord>(Json::parseObject(catalog.mid(span->first, span->second - span->first)));
            if (record.name != name)
                return std::nullopt;
            found.append(std::move(record));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return found;
}

} // namespace CatalogLookup
