#pragma once

#include "CommandRecord.h"
#include "LibraryState.h"

#include <QAbstractListModel>
#include <QList>

// The listed commands as an item model: one row per command, in the given order. The model keeps
// its own copy of the rows and of the library (favorites, groups, notes and category overrides
// change what a row shows).
class CommandListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PurposeRole,     // the user's note, else the summary
        SourceRole,      // the source label without " / 本地"
        SymbolRole,      // icon of the effective category
        BuiltinRole,     // bool
        FavoriteRole,    // bool
        StarLabelRole,   // what the row's star does: "取消收藏 NAME" or "收藏 NAME"
        StarToolTipRole, // "取消收藏" or "收藏命令"
        RelatedHeadingRole, // bool: the first related command, below the heading "相关命令"
        NewRole,            // bool: the command appeared on the machine lately
    };

    explicit CommandListModel(QObject* parent = nullptr);

    // How setContents() brought the rows in line.
    enum class Change { none, rows, library };

    // Replaces the rows and the library; the rows from `matchedCount` on are related commands (all
    // rows match when it is -1). The model resets only when the list differs; a library change
    // alone repaints every row in place, so the selection and the scroll position stay.
    Change setContents(const QList<CommandRecord>& commands, const LibraryState& library,
                       qsizetype matchedCount = -1);
    // The row below the heading "相关命令", or -1 when every row matches.
    int relatedRow() const { return m_relatedRow; }

    const QList<CommandRecord>& commands() const { return m_commands; }
    const LibraryState& library() const { return m_library; }
    // The names whose rows are marked as new; a change repaints the rows in place.
    void setNewNames(const QSet<QString>& names);
    // The first row whose command is named `name`, or -1.
    int rowOf(const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<CommandRecord> m_commands;
    LibraryState m_library;
    int m_relatedRow = -1;
    QSet<QString> m_newNames;
};
