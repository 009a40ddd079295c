#pragma once

#include <QString>

// Shell completion for the console program: subcommands, their options, category names, file
// names for export and import, and the catalog's command names for `what` (through
// `toolgrove list --names`).
namespace CompletionScripts {

QString bash();
// With the opt-in Chinese purposes for command names at the prompt (PromptCompletion).
QString zsh();
QString fish();

} // namespace CompletionScripts
