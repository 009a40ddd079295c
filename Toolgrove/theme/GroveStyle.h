#pragma once

#include <QProxyStyle>

// Fusion with the window's own icons where Fusion would ask the desktop's icon theme: finding that
// theme reads the icon folders and plugin paths, which the menu bar alone would otherwise do at
// start-up for an overflow button that a window of this width never shows.
class GroveStyle final : public QProxyStyle {
public:
    GroveStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
