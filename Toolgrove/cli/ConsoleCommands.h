#pragma once

#include "cli/ConsoleRequest.h"

// The subcommands of the console program. Each writes its answer to standard output and its
// messages to standard error, and returns the exit status; a failure that ends the command early
// is thrown as ConsoleError.
namespace ConsoleCommands {

// Purpose, category, source and description source of each name (`--long`: everything known).
int what(const ConsoleRequest& request);
// The examples of each name, each with its Chinese line; a name without any ends in status 1.
int examples(const ConsoleRequest& request);
// The window's search over the catalog, in the recommended order.
int search(const ConsoleRequest& request);
// The catalog under the same filters, without words.
int list(const ConsoleRequest& request);
// Scans now and saves the catalog the window reads.
int scan(const ConsoleRequest& request);
// The user's notes and category overrides as a description package.
int exportDescriptions(const ConsoleRequest& request);
// Merges a description package into the library, with the window's checks and messages.
int importDescriptions(const ConsoleRequest& request);

} // namespace ConsoleCommands
