#include "cli/CatalogLookup.h"
#include "cli/QuickWhat.h"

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

} // namespace

std::optional<QList<CommandRecord>> records(const QByteArray& catalog, const QStringList& names) {
    QList<CommandRecord> found;
    found.reserve(names.size());
    for (const QString& name : names) {
        const qsizetype offset = catalog.indexOf(namePair(name));
        if (offset < 0)
            return std::nullopt;
        const std::string_view json(catalog.constData(), static_cast<size_t>(catalog.size()));
        const auto span = QuickWhat::enclosingRecord(json, static_cast<size_t>(offset));
        if (!span)
            return std::nullopt;
        try {
            CommandRecord record =
                fromJson<CommandRecord>(Json::parseObject(catalog.mid(static_cast<qsizetype>(span->first), static_cast<qsizetype>(span->second - span->first))));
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
