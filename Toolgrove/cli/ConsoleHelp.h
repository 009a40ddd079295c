#pragma once

#include "cli/ConsoleSyntax.h"

#include <QString>

// The help texts of the console program, made from the tables of ConsoleSyntax and wrapped to the
// terminal's width.
namespace ConsoleHelp {

// `toolgrove --help`: the subcommands, the program's options, the exit statuses and the data folder.
QString general();
// `toolgrove SUBCOMMAND --help`: its usage line, what it does and its options.
QString of(const ConsoleSyntax::SubcommandSyntax& subcommand);

} // namespace ConsoleHelp
