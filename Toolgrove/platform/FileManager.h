#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Shows files and folders in the desktop's file manager. On Linux it asks the freedesktop file
// manager service over the session bus (ShowItems selects a file in its folder, ShowFolders opens
// a folder); when no file manager answers, the folder is opened as a URL instead.
namespace FileManager {

// What a reveal asks of the desktop. Tests replace it so no real file manager opens.
struct Desktop {
    // Calls `method` ("ShowItems" or "ShowFolders") of the file manager service with `uris`; calls
    // `failed` later, on the GUI thread, when no file manager took the request.
    std::function<void(const QString& method, const QStringList& uris, std::function<void()> failed)> callFileManager;
    // Opens `url` with the desktop's default handler.
    std::function<void(const QUrl& url)> openUrl;
};

// The session bus service and QDesktopServices.
Desktop systemDesktop();
// Routes every later reveal to `desktop`; returns the one it replaces.
Desktop setDesktop(Desktop desktop);

// Opens the folder that holds `path` with `path` selected (falls back to opening that folder).
void showItems(const QString& path);
// Opens `folder` itself.
void showFolder(const QString& folder);

} // namespace FileManager
