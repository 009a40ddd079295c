#include "SafeProcess.h"

#include "Text.h"
#include "UnixHandles.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <chrono>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#endif

extern char** environ;

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace SafeProcess {

namespace {

struct RemoveOnExit {
    QByteArray path;
    ~RemoveOnExit() { ::unlink(path.constData()); }
};

// Waits for the child to end until `deadline`; true when it ended (it is then reaped).
class ChildWatch {
public:
    explicit ChildWatch(pid_t pid) : m_pid(pid) {
#ifdef SYS_pidfd_open
        m_pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    }

    bool waitUntil(Clock::time_point deadline) {
        for (;;) {
            if (reap(WNOHANG))
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            if (m_pidfd.get() >= 0) {
                pollfd entry{m_pidfd.get(), POLLIN, 0};
                ::poll(&entry, 1, static_cast<int>(std::min<qint64>(left.count() + 1, 60'000)));
            } else {
                // No process descriptor on this system: look again shortly.
                std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(2)));
            }
        }
    }

    void reapBlocking() {
        reap(0);
    }

private:
    bool reap(int options) {
        int status = 0;
        for (;;) {
            const pid_t result = ::waitpid(m_pid, &status, options);
            if (result == m_pid)
                return true;
            if (result < 0 && errno == EINTR)
                continue;
            // ECHILD: already reaped by someone else; nothing is left to wait for.
            return result < 0;
        }
    }

    pid_t m_pid;
    FileDescriptor m_pidfd;
};

// Signals the child's whole process group, so helpers it started end with it.
void signalChild(pid_t pid, int signal) {
    ::kill(-pid, signal);
    ::kill(pid, signal);
}

pid_t spawn(const QByteArray& executable, const QStringList& arguments, int stdoutFd) {
    std::vector<QByteArray> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(executable);
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The child keeps only 0, 1 and 2, whatever other threads opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#elif defined(POSIX_SPAWN_CLOEXEC_DEFAULT)
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
    posix_spawn_file_actions_addinherit_np(&actions, STDIN_FILENO);
#endif
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigaddset(&signalSet, SIGPIPE);
    sigaddset(&signalSet, SIGTERM);
    sigaddset(&signalSet, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);

    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, executable.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

QByteArray readCapped(const QByteArray& path) {
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    QByteArray bytes;
    if (file.get() < 0)
        return bytes;
    bytes.resize(maxOutputBytes);
    qsizetype filled = 0;
    while (filled < maxOutputBytes) {
        const ssize_t count = ::read(file.get(), bytes.data() + filled, maxOutputBytes - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {};
        if (count == 0)
            break;
        filled += count;
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

bool isAllowed(const QString& executable) {
    return executable == u"/bin/zsh"_s || executable == u"/usr/bin/mandoc"_s || executable == u"/usr/bin/gzip"_s;
}

QString output(const QString& executable, const QStringList& arguments, double timeoutSeconds) {
    if (!isAllowed(executable))
        return {};

    const QString name = u"grove-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const RemoveOnExit temporary{QFile::encodeName(QDir(QDir::tempPath()).filePath(name))};
    FileDescriptor sink(::open(temporary.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (sink.get() < 0)
        return {};

    const auto start = Clock::now();
    const pid_t pid = spawn(QFile::encodeName(executable), arguments, sink.get());
    if (pid < 0)
        return {};

    ChildWatch child(pid);
    const auto timeout = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    if (!child.waitUntil(start + timeout)) {
        signalChild(pid, SIGTERM);
        const auto grace = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killGraceSeconds));
        if (!child.waitUntil(Clock::now() + grace)) {
            signalChild(pid, SIGKILL);
            child.reapBlocking();
        }
        return {};
    }
    return Text::decodeUtf8(readCapped(temporary.path)).value_or(QString());
}

} // namespace SafeProcess
