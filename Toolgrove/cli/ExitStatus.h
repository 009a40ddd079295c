#pragma once

// Exit statuses of the console program.
namespace ExitStatus {
inline constexpr int done = 0;     // something was found or done
inline constexpr int nothing = 1;  // nothing matched, a name is not installed, or an export left some out
inline constexpr int failure = 2;  // a usage error or a file that cannot be read or written
} // namespace ExitStatus
