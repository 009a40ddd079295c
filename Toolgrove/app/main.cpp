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

// The folder of the running executable, links resolved.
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

// The window module: beside the executable in the build folder, or in the private library folder
// of an installed prefix, found through its path relative to the executable's folder so that a
// moved prefix works too. Null when neither loads; the reason is then on standard error.
void* openWindowModule() {
    const QByteArray folder = executableFolder();
    const QByteArray beside = folder + "/" TOOLGROVE_WINDOW_MODULE;
    const QByteArray installed = folder + "/" TOOLGROVE_WINDOW_MODULE_DIR "/" TOOLGROVE_WINDOW_MODULE;
    const QByteArray& module = ::access(beside.constData(), F_OK) == 0 ? beside : installed;
    void* handle = ::dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        std::fprintf(stderr, "toolgrove：无法载入窗口模块：%s\n", ::dlerror());
    return handle;
}

// The window lives in a module that only this path loads: the console subcommands start without
// the widget, GUI and D-Bus libraries, which would cost them several times their own work.
int openWindow(int argc, char** argv) {
    void* handle = openWindowModule();
    if (!handle)
        return 2;
    using WindowMain = int (*)(int, char**);
    const auto windowMain = reinterpret_cast<WindowMain>(::dlsym(handle, "toolgroveWindowMain"));
    if (!windowMain) {
        std::fprintf(stderr, "toolgrove：窗口模块不完整：%s\n", ::dlerror());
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
