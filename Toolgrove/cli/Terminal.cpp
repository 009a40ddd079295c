#include "cli/Terminal.h"

#include "cli/ConsoleError.h"
#include "cli/ExitStatus.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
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

void guardStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Opened for reading only: standard input reads nothing, and a write to the others fails.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

namespace {

using namespace Qt::Literals::StringLiterals;

// The reason of the first failed write to standard output: a stream that failed once (also in the
// flush before a message) keeps failing without a new reason.
int firstOutputError = 0;

// Ends the command: what could not be written is lost, and a caller that reads the output must
// not take it for complete.
[[noreturn]] void outputFailed(int error) {
    if (firstOutputError == 0)
        firstOutputError = error;
    QString reason;
    switch (firstOutputError) {
    case EPIPE:
        reason = u"读取输出的一方已经关闭"_s;
        break;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        reason = u"磁盘空间不足"_s;
        break;
    case EBADF:
        reason = u"标准输出已关闭"_s;
        break;
    case EIO:
        reason = u"读写设备时出错"_s;
        break;
    default:
        reason = u"错误代码 %1"_s.arg(firstOutputError);
        break;
    }
    throw ConsoleError(ExitStatus::failure, u"无法写入标准输出：%1。"_s.arg(reason));
}

} // namespace

void outBytes(const QByteArray& bytes) {
    // Standard output is buffered: a failure may show only at a later write, or at the final flush.
    errno = 0;
    const size_t size = static_cast<size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size || std::ferror(stdout))
        outputFailed(errno);
}

void finishOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        outputFailed(errno);
}

void out(const QString& text) {
    outBytes(text.toUtf8());
}

void err(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    if (std::fflush(stdout) != 0 && firstOutputError == 0) // keep the order of both streams on a terminal
        firstOutputError = errno;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace Terminal
