#pragma once

#include <QWidget>

// What the detail column shows while no command is selected.
class DetailPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit DetailPlaceholder(QWidget* parent = nullptr);

    // Draws its icon into the icon cache, ahead of the placeholder.
    static void prepareIcons(qreal devicePixelRatio);
};
