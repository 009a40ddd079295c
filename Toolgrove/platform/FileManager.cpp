/*
 * Shows files and folders in the desktop's file manager. showItems() and showFolder() make the
 * path absolute and hand it to reveal(), which works through the functions of the current Desktop.
 * systemDesktop() supplies the real ones, a D-Bus call on Linux and QDesktopServices for opening a
 * folder, and setDesktop() swaps them. When the call fails or there is none, the folder is opened
 * by URL.
 */
#include "platform/FileManager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

using namespace Qt::Literals::StringLiterals;

namespace FileManager {

namespace {

Desktop& current() {
    static Desktop desktop = systemDesktop();
    return desktop;
}

QString absolute(const QString& path) {
    // Cleaning also drops a trailing slash, which showItems() depends on: the parent of "/home/b"
    // is "/home", while "/home/b/" would give "/home/b" itself.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void reveal(const QString& method, const QString& target, const QString& fallbackFolder) {
    const Desktop desktop = current();
    const QUrl folder = QUrl::fromLocalFile(fallbackFolder);
    // Holds copies, because a failed call may report back after reveal() has returned and the
    // current Desktop has been replaced.
    auto openFolder = [open = desktop.openUrl, folder] {
        if (open)
            open(folder);
    };
    if (desktop.callFileManager)
        desktop.callFileManager(method, {QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)}, openFolder);
    else
        openFolder();
}

} // namespace

Desktop systemDesktop() {
    Desktop desktop;
#ifdef Q_OS_LINUX
    desktop.callFileManager = [](const QString& method, const QStringList& uris, std::function<void()> failed) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            failed();
            return;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                           u"org.freedesktop.FileManager1"_s, method);
        // The second argument is the start-up notification id, which we do not have.
        call << uris << QString();
        // Asynchronous: starting the file manager through bus activation can take seconds.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        // The watcher lives until its reply arrives and then deletes itself, deferred because its
        // own signal is still being delivered. The application as parent covers a reply that never
        // comes.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [failed = std::move(failed)](QDBusPendingCallWatcher* finished) {
                             if (finished->isError())
                                 failed();
                             finished->deleteLater();
                         });
    };
#endif
    desktop.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return desktop;
}

// Returns the former functions so that the caller can put them back later.
Desktop setDesktop(Desktop desktop) {
    Desktop previous = std::move(current());
    current() = std::move(desktop);
    return previous;
}

void showItems(const QString& path) {
    const QString target = absolute(path);
    reveal(u"ShowItems"_s, target, QFileInfo(target).absolutePath());
}

void showFolder(const QString& folder) {
    const QString target = absolute(folder);
    reveal(u"ShowFolders"_s, target, target);
}

} // namespace FileManager
