#include "DescriptionPackage.h"

#include "LibraryState.h"
#include "Text.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

DescriptionError DescriptionError::tooLarge() {
    return DescriptionError(u"说明库不能超过 5 MB。"_s);
}
DescriptionError DescriptionError::unsupportedVersion() {
    return DescriptionError(u"不支持此说明库版本。"_s);
}
DescriptionError DescriptionError::invalidEntry() {
    return DescriptionError(u"说明库包含无效命令名或超过 2,000 字的说明。"_s);
}

QJsonObject toJson(const DescriptionPackage& package) {
    QJsonObject commands;
    for (auto it = package.commands.cbegin(); it != package.commands.cend(); ++it) {
        QJsonObject entry;
        if (it->summary)
            entry.insert(u"summary"_s, *it->summary);
        if (it->category)
            entry.insert(u"category"_s, rawValue(*it->category));
        commands.insert(it.key(), entry);
    }
    return QJsonObject{{u"version"_s, package.version}, {u"commands"_s, commands}};
}

template <> DescriptionPackage fromJson<DescriptionPackage>(const QJsonObject& object) {
    DescriptionPackage package;
    package.version = Json::requireInteger(object, u"version"_s);
    const QJsonObject commands = Json::requireObject(object, u"commands"_s);
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        const QJsonObject entryObject = Json::asObject(it.value(), u"commands"_s);
        DescriptionEntry entry;
        if (!Json::isAbsent(entryObject, u"summary"_s))
            entry.summary = Json::requireString(entryObject, u"summary"_s);
        if (!Json::isAbsent(entryObject, u"category"_s))
            entry.category = categoryFromJson(entryObject.value(u"category"_s), u"category"_s);
        package.commands.insert(it.key(), entry);
    }
    return package;
}

namespace {

bool isValid(const QString& name, const DescriptionEntry& entry) {
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\n'))
        return false;
    if (Text::graphemeCount(name) > DescriptionPackage::maxNameLength)
        return false;
    return !entry.summary || Text::graphemeCount(*entry.summary) <= DescriptionPackage::maxSummaryLength;
}

} // namespace

QByteArray LibraryState::exportDescriptions() const {
    QSet<QString> names(notes.keyBegin(), notes.keyEnd());
    for (auto it = categories.keyBegin(); it != categories.keyEnd(); ++it)
        names.insert(*it);
    DescriptionPackage package;
    for (const QString& name : names) {
        DescriptionEntry entry;
        if (const auto note = notes.constFind(name); note != notes.constEnd())
            entry.summary = *note;
        if (const auto category = categories.constFind(name); category != categories.constEnd())
            entry.category = *category;
        package.commands.insert(name, entry);
    }
    return Json::encodeIndented(toJson(package));
}

void LibraryState::importDescriptions(const QByteArray& data) {
    if (data.size() > DescriptionPackage::maxBytes)
        throw DescriptionError::tooLarge();
    const DescriptionPackage package = fromJson<DescriptionPackage>(Json::parseObject(data));
    if (package.version != DescriptionPackage::currentVersion)
        throw DescriptionError::unsupportedVersion();
    for (auto it = package.commands.cbegin(); it != package.commands.cend(); ++it) {
        if (!isValid(it.key(), *it))
            throw DescriptionError::invalidEntry();
    }
    for (auto it = package.commands.cbegin(); it != package.commands.cend(); ++it) {
        if (it->summary && !it->summary->trimmed().isEmpty())
            notes.insert(it.key(), *it->summary);
        if (it->category)
            categories.insert(it.key(), *it->category);
    }
}
