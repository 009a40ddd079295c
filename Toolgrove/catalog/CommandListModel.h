#pragma once

#include <QAbstractListModel>

class GroveStore;

// The store's visible list as an item model: one row per command, painted by CommandRowDelegate.
class CommandListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { NameRole = Qt::UserRole + 1, PurposeRole, SourceRole, CategoryTitleRole, FavoriteRole };

    explicit CommandListModel(GroveStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row of the command named `name`, or an invalid index.
    QModelIndex indexOf(const QString& name) const;

private:
    GroveStore& m_store;
};
