#pragma once

#include <QString>
#include <QStringList>

#include <stop_token>

// The only code that starts another program. Only the allow-listed auxiliary programs run, by
// absolute path with an argument vector (no shell), bounded by a time-out.
namespace SafeProcess {

inline constexpr qsizetype maxOutputBytes = 1'000'000;
// How long a child that ignored the termination signal gets before it is killed.
inline constexpr double killGraceSeconds = 0.2;

bool isAllowed(const QString& executable);

// The program's standard output as UTF-8 text, or the empty text when the program is not allowed,
// cannot start, overruns `timeoutSeconds`, is stopped through `stop` or prints something that is not
// valid UTF-8 within the first maxOutputBytes. The exit status is not examined. The program runs in
// `workingDirectory` when one is given, else in ours. With `memoryLimitBytes` (Linux) its address
// space is limited to that size, so an allocation beyond fails in the program instead of taking the
// machine's memory. It gets a process group of its own, and the whole group is ended before the call
// returns, so no helper it started outlives the call. Blocks; never call it on the GUI thread.
QString output(const QString& executable, const QStringList& arguments, double timeoutSeconds,
               std::stop_token stop = {}, const QString& workingDirectory = {}, qint64 memoryLimitBytes = 0);

} // namespace SafeProcess
