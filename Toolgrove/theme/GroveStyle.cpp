/*
 * Wraps Fusion so that the two toolbar overflow arrows come from the bundled icons, while other
 * standard icons still go through the proxy's base.
 */
#include "theme/GroveStyle.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QStyleFactory>

using namespace Qt::Literals::StringLiterals;

// The proxy takes ownership of the Fusion style created here.
GroveStyle::GroveStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

QIcon GroveStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
        return Icons::icon(u"chevron.double.right"_s, 12, Theme::muted());
    case SP_ToolBarVerticalExtensionButton:
        return Icons::icon(u"chevron.double.down"_s, 12, Theme::muted());
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}
