#include "cli/ConsoleApp.h"

#include <QtGlobal>

// The console subcommands' entry, in a module of its own that the executable loads only when it
// answers in the terminal (see main.cpp).
extern "C" Q_DECL_EXPORT int toolgroveConsoleMain(int argc, char** argv) {
    return ConsoleApp::run(argc, argv);
}
