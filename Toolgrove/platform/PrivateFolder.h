#pragma once

#include <QString>

// A folder of the user's own, for files that others must not replace or read (the window's local
// socket and its lock): a real folder (no link), owned by this user, closed to everyone else.
namespace PrivateFolder {

// Whether `path` is such a folder.
bool isPrivate(const QString& path);
// Creates `path` with its missing parents (0700) and tells whether it is then private. A folder
// that is already there is checked, never changed: someone else may have made it.
bool ensure(const QString& path);

} // namespace PrivateFolder
