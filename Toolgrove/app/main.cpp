#include "app/ContentView.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"
#include "platform/WidgetPanels.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Toolgrove"));
    QApplication::setApplicationDisplayName(QStringLiteral("工具林"));
    Theme::apply(application);

    WidgetPanels panels;
    GroveStore store(&panels);
    ContentView window(store);
    panels.setParentWidget(&window);
    window.show();
    return application.exec();
}
