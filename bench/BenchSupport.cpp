/*
 * Runs pipelines of child processes and measures them, and reports the figures. run connects the
 * stages with pipes, starts them all, then waits for each child and adds up the CPU time the
 * kernel reports for it, while now brackets the whole for the wall time. The print functions flush
 * after each line, so progress shows at once even when the output is redirected.
 */
#include "BenchSupport.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::Literals::StringLiterals;

namespace BenchSupport {

double now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

static double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// RUSAGE_THREAD is a Linux extension; it leaves out the work of other threads, which processCpu
// includes.
double threadCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Never returns, so the code after each check in run is reached only on success.
[[noreturn]] static void fail(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::exit(1);
}

double processCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Usage run(const QList<QStringList>& pipeline, const QString& input, const QString& output, int highestStatus) {
    const QByteArray inputPath = input.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(input);
    const QByteArray outputPath = output.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(output);
    const int in = ::open(inputPath.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        fail(u"cannot open the input or output of "_s + pipeline.value(0).value(0));

    // Taken after both files are open, so that opening them is not part of the wall time.
    const double start = now();
    std::vector<pid_t> children;
    int previous = in;
    for (qsizetype stage = 0; stage < pipeline.size(); ++stage) {
        int pipeEnds[2] = {-1, -1};
        const bool last = stage == pipeline.size() - 1;
        // Close-on-exec matters here: a write end leaking into another stage would keep a reader
        // from seeing the end of its input. The copies dup2 makes at 0 and 1 do not carry the
        // flag.
        if (!last && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
            fail(u"cannot create a pipe"_s);
        const int stdoutFd = last ? out : pipeEnds[1];

        std::vector<QByteArray> arguments;
        for (const QString& argument : pipeline[stage])
            arguments.push_back(argument.toUtf8());
        // These pointers lead into `arguments`, which must stay alive and unchanged until
        // posix_spawn has returned.
        std::vector<char*> argv;
        for (QByteArray& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, previous, 0);
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int status = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (status != 0)
            fail(u"cannot start "_s + pipeline[stage].value(0));
        children.push_back(pid);
        // The child holds its own copy by now. `in` is left out because it is closed once, after
        // the loop.
        if (previous != in)
            ::close(previous);
        // The parent must drop its write end, or the next stage would wait for more input after
        // this one has exited.
        if (!last) {
            ::close(pipeEnds[1]);
            previous = pipeEnds[0];
        }
    }
    ::close(in);
    ::close(out);

    Usage usage;
    // The stages run at the same time; one that ends early keeps its status and usage until its
    // turn, so waiting in start order loses nothing.
    for (pid_t child : children) {
        int status = 0;
        rusage childUsage{};
        if (::wait4(child, &status, 0, &childUsage) < 0)
            fail(u"lost a child"_s);
        usage.cpu += seconds(childUsage.ru_utime) + seconds(childUsage.ru_stime);
        // A stage killed by a signal counts as failed, whatever `highestStatus` allows.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > highestStatus)
            fail(u"failed: "_s + pipeline.value(0).value(0));
    }
    usage.wall = now() - start;
    return usage;
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Seven values give index 3 alone; four give the mean of indexes 1 and 2, so 1, 2, 4, 9 has
    // the median 3. Sorting touches just the by-value copy.
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printRatio(const QString& benchmark, const QString& measure, double ours, double peer, double goal,
                const QString& unit) {
    // A peer figure of 0 gives the ratio 0 instead of a division by zero. Otherwise 30 against 40
    // gives 0.75, which meets a goal of 1.
    const double ratio = peer > 0 ? ours / peer : 0;
    std::printf("RATIO\t%s\t%s\t%.4g %s\t%.4g %s\t%.4f\t<= %g\t%s\n", qPrintable(benchmark), qPrintable(measure), ours,
                qPrintable(unit), peer, qPrintable(unit), ratio, goal, ratio <= goal ? "met" : "MISSED");
    std::fflush(stdout);
}

void print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace BenchSupport
