#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The ten categories every command is sorted into, in the order they are listed everywhere.
enum class CommandCategory { files, network, development, system, text, packages, security, media, shell, other };

namespace CommandCategories {

inline constexpr std::array<CommandCategory, 10> allCases{
    CommandCategory::files, CommandCategory::network,  CommandCategory::development, CommandCategory::system,
    CommandCategory::text,  CommandCategory::packages, CommandCategory::security,    CommandCategory::media,
    CommandCategory::shell, CommandCategory::other,
};

// Exact, case-sensitive match of one of the ten raw values.
std::optional<CommandCategory> fromRawValue(QStringView raw);

} // namespace CommandCategories

// The raw value is also the category's id and its JSON form.
QString rawValue(CommandCategory category);
QString title(CommandCategory category);
// Icon identifier; the interface maps it to an image.
QString symbol(CommandCategory category);

inline size_t qHash(CommandCategory category, size_t seed = 0) {
    return qHash(rawValue(category), seed);
}

class QJsonValue;
// Reads a category from its JSON raw value; throws CoreError for anything else.
CommandCategory categoryFromJson(const QJsonValue& value, const QString& key);
