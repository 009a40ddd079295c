#pragma once

#include "CommandRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct LibraryState;

// The plain file from which the shells' completion shows each command's Chinese purpose at the
// prompt, without starting the program: one line per described command, its name, a tab and its
// purpose (the user's note when there is one), in the catalog's order.
namespace PromptPurposes {

inline const QString fileName = QStringLiteral("purposes.tsv");

// Commands without a description are left out, and so are names that a completion list could not
// take as they stand (a tab, a line break, a colon or a backslash in them): the shells still
// complete those by name.
QByteArray render(const QList<CommandRecord>& commands, const LibraryState& library);

} // namespace PromptPurposes
