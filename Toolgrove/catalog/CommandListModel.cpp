#include "catalog/CommandListModel.h"

#include "store/GroveStore.h"

CommandListModel::CommandListModel(GroveStore& store, QObject* parent) : QAbstractListModel(parent), m_store(store) {
    connect(&store, &GroveStore::resultsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Notes, overrides and favorites change what a row shows without changing the list.
    connect(&store, &GroveStore::libraryChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    });
}

int CommandListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_store.results().size());
}

QVariant CommandListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CommandRecord& record = m_store.results().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return record.name;
    case Qt::ToolTipRole:
    case PurposeRole:
        return record.purposeIn(m_store.library());
    case SourceRole:
        return record.source();
    case CategoryTitleRole:
        return title(record.categoryIn(m_store.library()));
    case FavoriteRole:
        return m_store.library().favorites.contains(record.name);
    default:
        return {};
    }
}

QModelIndex CommandListModel::indexOf(const QString& name) const {
    const auto& results = m_store.results();
    for (qsizetype row = 0; row < results.size(); ++row) {
        if (results[row].name == name)
            return index(static_cast<int>(row));
    }
    return {};
}
