#include "cli/Terminal.h"

#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace Terminal {

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

int outputWidth() {
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    if (ok && columns > 0)
        return columns;
    winsize size{};
    if (isTerminal(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

bool colourFor(int fd) {
    // NO_COLOR counts when it is set to anything but the empty text.
    if (!qEnvironmentVariableIsEmpty("NO_COLOR") || qgetenv("TERM") == "dumb")
        return false;
    return isTerminal(fd);
}

void outBytes(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void out(const QString& text) {
    outBytes(text.toUtf8());
}

void err(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fflush(stdout); // keep the order of both streams on a terminal
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace Terminal
