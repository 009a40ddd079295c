#pragma once

#include <QString>

#include <optional>

// One sample command line for some well-known commands, shown for reading and copying only;
// a sample is never run.
namespace CommandSamples {

// The sample for the command `name`, or nothing when the table has none.
std::optional<QString> sample(const QString& name);

} // namespace CommandSamples
