#include "cli/QuickWhat.h"

#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

// The executable links no Qt library: the window and the console subcommands live in modules beside
// it, loaded only when needed, so a start pays only for what it uses. The usual `what` question is
// answered before any module loads (QuickWhat).

namespace {

// The folder of the running executable, links resolved.
std::string executableFolder() {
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
    const std::string file(path);
    return file.substr(0, file.rfind('/'));
}

// A module: beside the executable in the build folder, or in the private library folder of an
// installed prefix, found through its path relative to the executable's folder so that a moved
// prefix works too. Null when neither loads; the reason is then on standard error.
void* openModule(const char* name, int mode) {
    const std::string folder = executableFolder();
    const std::string beside = folder + "/" + name;
    const std::string installed = folder + "/" TOOLGROVE_MODULE_DIR "/" + name;
    const std::string& module = ::access(beside.c_str(), F_OK) == 0 ? beside : installed;
    void* handle = ::dlopen(module.c_str(), mode | RTLD_LOCAL);
    if (!handle)
        std::fprintf(stderr, "toolgrove：无法载入程序模块：%s\n", ::dlerror());
    return handle;
}

// Runs the entry `symbol` of the module `name` with the command line.
int runModule(const char* name, int mode, const char* symbol, int argc, char** argv) {
    void* handle = openModule(name, mode);
    if (!handle)
        return 2;
    using Entry = int (*)(int, char**);
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, symbol));
    if (!entry) {
        std::fprintf(stderr, "toolgrove：程序模块不完整：%s\n", ::dlerror());
        return 2;
    }
    return entry(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    // With a subcommand the program answers in the terminal, on QCoreApplication: no display, no
    // widget. The console module binds its symbols as it uses them, as a linked program would.
    if (argc > 1) {
        if (const auto status = QuickWhat::answer(argc, argv))
            return *status;
        return runModule(TOOLGROVE_CONSOLE_MODULE, RTLD_LAZY, "toolgroveConsoleMain", argc, argv);
    }
    return runModule(TOOLGROVE_WINDOW_MODULE, RTLD_NOW, "toolgroveWindowMain", argc, argv);
}
