#pragma once

// The console program inside the one executable: `toolgrove what ls`, `toolgrove search 压缩` and
// the other subcommands. It runs on a QCoreApplication, so it needs no display and creates no
// widget.
namespace ConsoleApp {

// Parses the command line (which holds at least one argument), runs the subcommand and returns the
// exit status: 0 found or done, 1 nothing matched or a name not installed, 2 a usage error or a
// file that cannot be read or written.
int run(int argc, char** argv);

} // namespace ConsoleApp
