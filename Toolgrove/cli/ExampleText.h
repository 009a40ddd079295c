#pragma once

#include "CommandExamples.h"

#include <QString>
#include <QStringList>

// A command's examples as the terminal shows them: each Chinese line, and under it the command line
// to copy. Nothing here runs an example.
namespace ExampleText {

// One example after another, the Chinese line `indent` cells in and the command line two further,
// in colour when `colour` is set; every line ends with a line feed. `width` 0 means no limit.
QString render(const QList<CommandExamples::Shown>& examples, int width, bool colour, int indent);

// The command line in lines of at most `cells`, broken only at blanks outside quotes; every line but
// the last ends with " \", so that the lines copied together still run as the one command. A word
// longer than a line stays whole (cut, it would no longer run). `cells` 0 means no limit.
QStringList brokenLine(const QString& line, int cells);

} // namespace ExampleText
