#pragma once

#include "CommandRecord.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

// Finds the records of a few names in the bytes of a catalog file without decoding the thousands
// of others, which costs more than everything else a lookup does. It relies on the form every
// catalog file is written in (compact JSON whose record objects hold "name":"..."), and answers
// only what it is sure of: a name it cannot find, or a record it cannot read, sends the caller to
// the full decoding, which also decides whether the file is a catalog at all.
namespace CatalogLookup {

// The record of every name, in the order given; nothing when any of them was not found or could
// not be read.
std::optional<QList<CommandRecord>> records(const QByteArray& catalog, const QStringList& names);

} // namespace CatalogLookup
