#pragma once

#include <QByteArray>
#include <QString>

// What the console program knows of where its output goes.
namespace Terminal {

bool isTerminal(int fd);

// How wide a line of standard output may be: the COLUMNS variable when it holds a positive number,
// else the width of the terminal standard output is, else 0 for no limit (a pipe or a file).
int outputWidth();

// Colour only for a terminal, and never when NO_COLOR is set to anything or TERM is "dumb".
bool colourFor(int fd);

// Standard input, output and error that the program was started without are taken by a descriptor
// on which every write fails, before any file is opened: otherwise the first file opened would take
// their number and receive the output. Called first.
void guardStandardStreams();

// Writes the text as UTF-8 to standard output or standard error. A failed write to standard output
// (a full disk, a closed pipe while SIGPIPE is ignored) ends the command with a ConsoleError.
void out(const QString& text);
void err(const QString& text);
void outBytes(const QByteArray& bytes);
// Flushes standard output; a failure ends the command as in out().
void finishOutput();

} // namespace Terminal
