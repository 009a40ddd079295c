#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

// `toolgrove what NAME...` answered by the executable itself, before it loads Qt: loading the
// libraries of the console module costs more than the whole answer of the system's own `whatis`.
// It answers the usual question exactly as the console module would, and leaves everything else to
// the module: options, a name the catalog lacks, a catalog or library file that is missing, damaged
// or written in a way only the full readers decide on, a home folder that needs tidying, texts whose
// terminal width needs Unicode tables, rows too wide for the terminal and an output that cannot be
// written. Linux only; elsewhere the module always answers.
namespace QuickWhat {

// The exit status once the answer is written to standard output, or nothing when the console module
// must answer (nothing has been written then).
std::optional<int> answer(int argc, char** argv);

// The record object of a catalog that holds the byte at `offset`: [start, end) of its braces, when
// the offset lies outside strings, directly in a record of the "commands" array (depth three: the
// document, the array, the record).
std::optional<std::pair<size_t, size_t>> enclosingRecord(std::string_view json, size_t offset);

} // namespace QuickWhat
