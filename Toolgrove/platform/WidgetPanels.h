#pragma once

#include "store/Panels.h"

class QWidget;

// The store's dialogs as modal Qt file dialogs over the main window.
class WidgetPanels : public Panels {
public:
    void setParentWidget(QWidget* parent) { m_parent = parent; }

    std::optional<QString> openJsonFile(const QString& title) override;
    std::optional<QString> saveJsonFile(const QString& title, const QString& proposedName) override;
    std::optional<QStringList> chooseFolders(const QString& title, const QString& confirmButton) override;

private:
    QWidget* m_parent = nullptr;
};
