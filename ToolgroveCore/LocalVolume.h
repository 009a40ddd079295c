#pragma once

#include <QByteArray>

// Tells local volumes from network ones, so that a scan never waits on a remote file server.
namespace LocalVolume {

// False only when the file system holding `path` (a native path) is known to be a network file
// system; a failed query counts as local.
bool isLocal(const QByteArray& path);

} // namespace LocalVolume
