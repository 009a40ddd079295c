#pragma once

#include "CommandCategory.h"

#include <QHashFunctions>
#include <QUuid>

#include <optional>

// What the sidebar has chosen: the whole catalog, the favorites, the commands new on the machine,
// one category or one group.
// Two values are equal when they have the same kind and the same payload.
class GroveNavigation {
public:
    enum class Kind { all, favorites, category, group, newCommands };

    GroveNavigation() = default;

    static GroveNavigation all() { return {}; }
    static GroveNavigation favorites() { return GroveNavigation(Kind::favorites, {}, {}); }
    static GroveNavigation newCommands() { return GroveNavigation(Kind::newCommands, {}, {}); }
    static GroveNavigation ofCategory(CommandCategory category) {
        return GroveNavigation(Kind::category, category, {});
    }
    static GroveNavigation ofGroup(const QUuid& id) { return GroveNavigation(Kind::group, {}, id); }

    Kind kind() const { return m_kind; }
    // The payload of a category navigation; nothing for the other kinds.
    std::optional<CommandCategory> category() const {
        return m_kind == Kind::category ? std::optional(m_category) : std::nullopt;
    }
    // The payload of a group navigation; nothing for the other kinds.
    std::optional<QUuid> groupId() const { return m_kind == Kind::group ? std::optional(m_group) : std::nullopt; }

    bool operator==(const GroveNavigation&) const = default;

private:
    // Only the factories set a payload, and only the one of their kind, so memberwise equality
    // compares kind and payload.
    GroveNavigation(Kind kind, CommandCategory category, const QUuid& group)
        : m_kind(kind), m_category(category), m_group(group) {}

    Kind m_kind = Kind::all;
    CommandCategory m_category = CommandCategory::files;
    QUuid m_group;
};

inline size_t qHash(const GroveNavigation& navigation, size_t seed = 0) {
    return qHashMulti(seed, static_cast<int>(navigation.kind()), navigation.category().value_or(CommandCategory::files),
                      navigation.groupId().value_or(QUuid()));
}
