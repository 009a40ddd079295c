#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// What the group editor edits: a new group (no groupId) or the rename of the group with groupId.
// Every opening has a fresh id, so each one starts from its own name.
struct GroupEditor {
    QUuid id = QUuid::createUuid();
    std::optional<QUuid> groupId;
    QString name;
};
