#include "app/ContentView.h"
#include "platform/WidgetPanels.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"

#include <QApplication>

// The window's entry, in a module of its own that the executable loads only when it opens the
// window (see main.cpp).
extern "C" Q_DECL_EXPORT int toolgroveWindowMain(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Toolgrove"));
    Theme::apply(application);

    WidgetPanels panels;
    GroveStore store(&panels);
    ContentView window(store);
    panels.setParentWidget(&window);
    window.show();
    return application.exec();
}
