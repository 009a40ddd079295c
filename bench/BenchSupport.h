#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Clocks, child processes and the ratio table shared by the benchmark programs.
namespace BenchSupport {

struct Usage {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds
};

// Seconds on a monotonic clock.
double now();
// User + system CPU seconds of the calling thread.
double threadCpu();
// User + system CPU seconds of the whole process, all its threads.
double processCpu();

// Runs a pipeline of programs (each an argument vector starting with an absolute path): the first
// reads `input` (the null device when empty), the last writes `output` (the null device when empty).
// Wall time from the first start to the last exit, CPU of all of them. Exits the program when a
// stage cannot start or ends with a status above `highestStatus` (grep answers 1 for no match).
Usage run(const QList<QStringList>& pipeline, const QString& input = {}, const QString& output = {},
          int highestStatus = 1);

double median(QList<double> values);

// One row of the ratio table: our figure, the peer's, ours / peer and the goal for that ratio.
void printRatio(const QString& benchmark, const QString& measure, double ours, double peer, double goal,
                const QString& unit);

// Text for the terminal.
void print(const QString& line);

} // namespace BenchSupport
