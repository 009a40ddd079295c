/*
 * Answers the view's role queries from a stored copy of the commands and the library, working out
 * purpose, category and star anew on each call. setContents() compares before it stores and sends
 * the mildest signal that fits: a reset when the list or the heading row differs, a repaint when
 * only the library does, otherwise nothing. The new names travel on a path of their own and
 * outlive both.
 */
#include "catalog/CommandListModel.h"

using namespace Qt::Literals::StringLiterals;

CommandListModel::CommandListModel(QObject* parent) : QAbstractListModel(parent) {}

CommandListModel::Change CommandListModel::setContents(const QList<CommandRecord>& commands,
                                                       const LibraryState& library, qsizetype matchedCount) {
    // The count becomes a heading row only when a related command follows. With 5 commands, 3
    // gives row 3 and 0 gives the first row, while 5 and -1 both give -1.
    const int relatedRow =
        matchedCount >= 0 && matchedCount < commands.size() ? static_cast<int>(matchedCount) : -1;
    // Equal lists that share their data compare in constant time; the store hands the same list
    // again on many refreshes.
    if (commands != m_commands || relatedRow != m_relatedRow) {
        // A moved heading resets the model even when the commands are equal, since the row that
        // carries it is taller.
        beginResetModel();
        m_commands = commands;
        m_library = library;
        m_relatedRow = relatedRow;
        endResetModel();
        return Change::rows;
    }
    if (library != m_library) {
        m_library = library;
        // An empty list has no first or last index to name in the signal.
        if (!m_commands.isEmpty())
            emit dataChanged(index(0), index(rowCount() - 1));
        return Change::library;
    }
    return Change::none;
}

void CommandListModel::setNewNames(const QSet<QString>& names) {
    if (names == m_newNames)
        return;
    m_newNames = names;
    // Just the two roles that read the new names are announced.
    if (!m_commands.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {NewRole, Qt::AccessibleTextRole});
}

int CommandListModel::rowOf(const QString& name) const {
    for (qsizetype row = 0; row < m_commands.size(); ++row) {
        if (m_commands.at(row).name == name)
            return static_cast<int>(row);
    }
    return -1;
}

int CommandListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, being a row itself, has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_commands.size());
}

QVariant CommandListModel::data(const QModelIndex& index, int role) const {
    // Past this check the row lies inside the list, which at() needs; a stale or foreign index
    // gets an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CommandRecord& record = m_commands.at(index.row());
    const auto favorite = [&] { return m_library.favorites.contains(record.name); };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case NameRole:
        return record.name;
    case PurposeRole:
        return record.purposeIn(m_library);
    case Qt::AccessibleTextRole:
        return record.name + (m_newNames.contains(record.name) ? u"（新）"_s : QString()) + u"，"_s +
               record.purposeIn(m_library);
    case SourceRole:
        return record.source().remove(u" / 本地"_s);
    case SymbolRole:
        return symbol(record.categoryIn(m_library));
    case BuiltinRole:
        return record.isBuiltin;
    case FavoriteRole:
        return favorite();
    case NewRole:
        return m_newNames.contains(record.name);
    case StarLabelRole:
    case Qt::AccessibleDescriptionRole:
        return (favorite() ? u"取消收藏 "_s : u"收藏 "_s) + record.name;
    case StarToolTipRole:
        return favorite() ? u"取消收藏"_s : u"收藏命令"_s;
    case RelatedHeadingRole:
        return index.row() == m_relatedRow;
    default:
        return {};
    }
}

Qt::ItemFlags CommandListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CommandListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(PurposeRole, "purpose");
    names.insert(SourceRole, "source");
    names.insert(SymbolRole, "symbol");
    names.insert(BuiltinRole, "builtin");
    names.insert(FavoriteRole, "favorite");
    names.insert(StarLabelRole, "starLabel");
    names.insert(StarToolTipRole, "starToolTip");
    names.insert(NewRole, "isNew");
    return names;
}
