#pragma once

#include "cli/ConsoleRequest.h"

// The console's view of what came and went on the machine between scans.
namespace ConsoleChanges {

// The commands that appeared in the last 30 days, newest first (`--gone`: those that went), with
// the day of the scan that saw the change.
int newCommands(const ConsoleRequest& request);

} // namespace ConsoleChanges
