#include "app/ContentView.h"
#include "platform/QtTranslations.h"
#include "platform/WidgetPanels.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString applicationId = QStringLiteral(TOOLGROVE_APP_ID);

// The application is single-window: a later start asks the running window, through a local socket
// of the user's own, to come to the front, and ends.

// The socket's path: in the user's private runtime folder, or, without one, in the temporary
// folder with the user id in the name.
QString instanceAddress() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(applicationId);
    return QDir(QDir::tempPath()).filePath(u"%1-%2"_s.arg(applicationId).arg(::getuid()));
}

// The token with which the launcher allows this start to take the focus: on Wayland
// XDG_ACTIVATION_TOKEN, on X11 DESKTOP_STARTUP_ID. Read before QApplication, which consumes them.
QByteArray activationToken() {
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qgetenv("DESKTOP_STARTUP_ID");
    // One line of the request, whatever the environment held.
    return token.replace('\n', "").replace('\r', "").left(512);
}

enum class Handover { noWindow, done, unanswered };

// Asks the window already running for this user to come to the front.
Handover handOver(const QString& address, const QByteArray& token) {
    // Only a socket this user owns is this user's window; another user's file of the same name in a
    // shared temporary folder is not talked to.
    const QFileInfo socketFile(address);
    if (!socketFile.exists() || socketFile.ownerId() != ::getuid())
        return Handover::noWindow;
    QLocalSocket socket;
    socket.connectToServer(address);
    // Refused: the socket was left behind by a window that crashed.
    if (!socket.waitForConnected(2000))
        return Handover::noWindow;
    socket.write("activate " + token + '\n');
    // The window answers once it has come forward; one that does not is hung or closing.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(10000))
            return Handover::unanswered;
    }
    return Handover::done;
}

void bringToFront(QWidget& window, const QByteArray& token) {
    // Wayland lets a window take the focus only with the token of the start that asked for it.
    if (!token.isEmpty() && QGuiApplication::platformName() == u"wayland"_s)
        qputenv("XDG_ACTIVATION_TOKEN", token);
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

// Listens at `address` for later starts and brings `window` forward for each. Null when the
// address cannot be taken: the window then simply runs without the hand-over.
std::unique_ptr<QLocalServer> listenForLaterStarts(const QString& address, QWidget& window) {
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(address)) {
        // Nobody answered on the file (handOver tried), so it is left from a crash: replace it.
        QLocalServer::removeServer(address);
        if (!server->listen(address)) {
            std::fprintf(stderr, "toolgrove：无法监听 %s：%s\n", qPrintable(address),
                         qPrintable(server->errorString()));
            return nullptr;
        }
    }
    QLocalServer* listener = server.get();
    QObject::connect(listener, &QLocalServer::newConnection, listener, [listener, &window] {
        while (QLocalSocket* connection = listener->nextPendingConnection()) {
            QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            QObject::connect(connection, &QLocalSocket::readyRead, connection, [connection, &window] {
                if (!connection->canReadLine()) {
                    if (connection->bytesAvailable() > 1024)
                        connection->abort();
                    return;
                }
                const QByteArray request = connection->readLine(1024).trimmed();
                if (request == "activate" || request.startsWith("activate ")) {
                    bringToFront(window, request.mid(9));
                    connection->write("ok\n");
                }
                connection->disconnectFromServer();
            });
        }
    });
    return server;
}

} // namespace

// The window's entry, in a module of its own that the executable loads only when it opens the
// window (see main.cpp).
extern "C" Q_DECL_EXPORT int toolgroveWindowMain(int argc, char** argv) {
    const QByteArray token = activationToken();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Toolgrove"));
    // Names the launcher entry: the Wayland app id, and what desktops match the window with.
    QGuiApplication::setDesktopFileName(applicationId);
    // An icon theme may draw its own; the application's own is compiled in.
    QApplication::setWindowIcon(QIcon::fromTheme(applicationId, QIcon(u":/app/%1.svg"_s.arg(applicationId))));

    // Two starts at once must not both find no window and both listen: the check and the listen
    // happen under a lock. Without the lock (an unwritable folder) the start goes on regardless.
    const QString address = instanceAddress();
    QLockFile startLock(address + u".lock"_s);
    const bool locked = startLock.tryLock(5000);
    switch (handOver(address, token)) {
    case Handover::done:
        return 0;
    case Handover::unanswered:
        std::fprintf(stderr, "toolgrove：工具林已在运行，但没有响应。\n");
        return 1;
    case Handover::noWindow:
        break;
    }

    Theme::apply(application);
    QtTranslations::install(application);
    WidgetPanels panels;
    GroveStore store(&panels);
    ContentView window(store);
    panels.setParentWidget(&window);
    const std::unique_ptr<QLocalServer> server = listenForLaterStarts(address, window);
    if (locked)
        startLock.unlock();
    window.show();
    return application.exec();
}
