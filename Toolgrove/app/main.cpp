#include "cli/ConsoleApp.h"

#include <QByteArray>

#include <cstdio>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace {

// The folder of the running executable, where the window module lies beside it.
QByteArray executableFolder() {
    char path[PATH_MAX + 1] = {};
#if defined(__APPLE__)
    uint32_t size = PATH_MAX;
    if (_NSGetExecutablePath(path, &size) != 0)
        return {};
#else
    const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return {};
    path[length] = '\0';
#endif
    QByteArray folder(path);
    return folder.left(folder.lastIndexOf('/'));
}

// The window lives in a module that only this path loads: the console subcommands start without
// the widget, GUI and D-Bus libraries, which would cost them several times their own work.
int openWindow(int argc, char** argv) {
    const QByteArray module = executableFolder() + "/" TOOLGROVE_WINDOW_MODULE;
    void* handle = ::dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "toolgrove：无法载入窗口模块：%s\n", ::dlerror());
        return 2;
    }
    using WindowMain = int (*)(int, char**);
    const auto windowMain = reinterpret_cast<WindowMain>(::dlsym(handle, "toolgroveWindowMain"));
    if (!windowMain) {
        std::fprintf(stderr, "toolgrove：窗口模块 %s 不完整。\n", module.constData());
        return 2;
    }
    return windowMain(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    // With a subcommand the program answers in the terminal, on QCoreApplication: no display, no widget.
    if (argc > 1)
        return ConsoleApp::run(argc, argv);
    return openWindow(argc, argv);
}
