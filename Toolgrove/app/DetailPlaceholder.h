#pragma once

#include <QWidget>

// What the detail column shows while no command is selected.
class DetailPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit DetailPlaceholder(QWidget* parent = nullptr);
};
