#include "SafeProcess.h"

#include "Text.h"
#include "UnixHandles.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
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
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

extern char** environ;

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace SafeProcess {

namespace {

// Watches the child until it ends. The ended child is left unreaped (a zombie) until reap(): its
// process id, and with it the id of its process group, cannot be given to another process before
// the group has been ended.
class ChildWatch {
public:
    explicit ChildWatch(pid_t pid) : m_pid(pid) {
#ifdef SYS_pidfd_open
        m_pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    }

    // True when the child ended before `deadline`; false at the deadline or once `stop` is requested.
    bool waitUntil(Clock::time_point deadline, const std::stop_token& stop) {
        // A stop is looked for at this interval; without a possible stop only the end wakes us.
        const auto stopInterval = std::chrono::milliseconds(stop.stop_possible() ? 20 : 60'000);
        for (;;) {
            if (hasEnded())
                return true;
            if (stop.stop_requested())
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            const auto slice = std::min<std::chrono::milliseconds>(left + std::chrono::milliseconds(1), stopInterval);
            if (m_pidfd.get() >= 0) {
                pollfd entry{m_pidfd.get(), POLLIN, 0};
                ::poll(&entry, 1, static_cast<int>(slice.count()));
            } else {
                // No process descriptor on this system: look again shortly.
                std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(slice, std::chrono::milliseconds(2)));
            }
        }
    }

    void reap() {
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

private:
    bool hasEnded() const {
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
                return info.si_pid == m_pid;
            if (errno != EINTR)
                return true; // ECHILD: nothing is left to wait for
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

#ifdef Q_OS_LINUX
// As spawn() below, with the child's address space limited to `memoryLimitBytes`. posix_spawn sets no
// resource limit, so the child is forked and sets it itself before it runs the program. Between the
// fork and the exec it only makes async-signal-safe calls on memory prepared before the fork: other
// threads of ours may hold locks the child would never see released.
pid_t spawnLimited(char* const* argv, int stdoutFd, const QByteArray& workingDirectory, qint64 memoryLimitBytes) {
    const rlimit limit{static_cast<rlim_t>(memoryLimitBytes), static_cast<rlim_t>(memoryLimitBytes)};
    const char* folder = workingDirectory.isEmpty() ? nullptr : workingDirectory.constData();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    const int lastDescriptor =
        static_cast<int>(std::min<rlim_t>(descriptors.rlim_cur == RLIM_INFINITY ? 65536 : descriptors.rlim_cur, 65536));

    const pid_t pid = ::fork();
    if (pid != 0) {
        if (pid > 0)
            ::setpgid(pid, pid); // as the child does: the group exists whichever runs first
        return pid;
    }
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_WRONLY);
    if (::setrlimit(RLIMIT_AS, &limit) != 0 || ::dup2(stdoutFd, STDOUT_FILENO) < 0 || null < 0 ||
        ::dup2(null, STDERR_FILENO) < 0 || (folder && ::chdir(folder) != 0))
        ::_exit(127);
    // The child keeps only 0, 1 and 2 (one by one where the kernel cannot close a range).
    long closed = -1;
#ifdef SYS_close_range
    closed = ::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, 0);
#endif
    for (int fd = STDERR_FILENO + 1; closed != 0 && fd < lastDescriptor; ++fd)
        ::close(fd);
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT})
        ::sigaction(signal, &byDefault, nullptr);
    ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    ::execve(argv[0], argv, environ);
    ::_exit(127);
}
#endif

pid_t spawn(const QByteArray& executable, const QStringList& arguments, int stdoutFd,
            const QByteArray& workingDirectory, qint64 memoryLimitBytes) {
    std::vector<QByteArray> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(executable);
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
#ifdef Q_OS_LINUX
    if (memoryLimitBytes > 0)
        return spawnLimited(argv.data(), stdoutFd, workingDirectory, memoryLimitBytes);
#else
    Q_UNUSED(memoryLimitBytes)
#endif

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!workingDirectory.isEmpty()) {
#if (defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))) || defined(Q_OS_MACOS)
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
#else
        posix_spawn_file_actions_destroy(&actions);
        return -1; // no way to start it where it must run
#endif
    }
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

// At most maxOutputBytes from the start of the output file.
QByteArray readCapped(int fd) {
    QByteArray bytes;
    bytes.resize(maxOutputBytes);
    qsizetype filled = 0;
    while (filled < maxOutputBytes) {
        const ssize_t count = ::pread(fd, bytes.data() + filled, static_cast<size_t>(maxOutputBytes - filled), filled);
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

QString output(const QString& executable, const QStringList& arguments, double timeoutSeconds, std::stop_token stop,
               const QString& workingDirectory, qint64 memoryLimitBytes) {
    if (!isAllowed(executable) || stop.stop_requested())
        return {};

    // The output file has no name once it is open: whatever happens to this process from here on,
    // no "grove-" file is left behind.
    const QString name = u"grove-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(name));
    const FileDescriptor sink(::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (sink.get() < 0)
        return {};
    ::unlink(path.constData());

    const auto start = Clock::now();
    const pid_t pid = spawn(QFile::encodeName(executable), arguments, sink.get(), QFile::encodeName(workingDirectory),
                            memoryLimitBytes);
    if (pid < 0)
        return {};

    ChildWatch child(pid);
    const auto timeout = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    const bool ended = child.waitUntil(start + timeout, stop);
    if (!ended) {
        signalChild(pid, SIGTERM);
        const auto grace = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killGraceSeconds));
        child.waitUntil(Clock::now() + grace, {});
    }
    // Whatever is left of the group ends now: helpers that ignored TERM, or that the child left
    // running behind it. The child itself is still unreaped, so its group id names no other group.
    signalChild(pid, SIGKILL);
    child.reap();
    if (!ended)
        return {}; // output of a run that overran its time-out or was stopped is discarded
    return Text::decodeUtf8(readCapped(sink.get())).value_or(QString());
}

} // namespace SafeProcess
