#pragma once

#include "CommandRecord.h"

#include <QList>

// A catalog of made-up but plausible commands for measuring search and persistence: English and
// Chinese purposes, every category and source, one or two paths, manual pages for some. As on a real
// machine, the everyday commands are there under their own names (curl, git, ls, …), among the
// made-up ones.
namespace SyntheticCatalog {

QList<CommandRecord> make(qsizetype count);

} // namespace SyntheticCatalog
