#pragma once

#include <QString>

// The Chinese purpose beside each command name when the shell completes a command at the prompt.
// It is off until the user asks for it; the completion then reads the purposes file that every scan
// writes into the data folder (PromptPurposes) and starts no program of its own. bash cannot show
// descriptions beside names and keeps its own name completion.
namespace PromptCompletion {

// zsh: the functions, and the line that puts them in charge of the command position (only when the
// script is sourced). Turned on with  zstyle ':toolgrove:*' describe-commands yes
QString zshFunctions();
QString zshRegistration();

// fish: descriptions for the command names fish completes itself. Turned on with
//   set -U toolgrove_describe_commands yes
QString fish();

} // namespace PromptCompletion
