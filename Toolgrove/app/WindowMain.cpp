#include "app/ContentView.h"
#include "platform/PrivateFolder.h"
#include "platform/QtTranslations.h"
#include "platform/StartupWork.h"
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
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString applicationId = QStringLiteral(TOOLGROVE_APP_ID);

// The application is single-window: a later start asks the running window, through a local socket
// of the user's own, to come to the front, and ends.

// A start that hands over sends its line at once; a connection silent for longer is closed.
constexpr int idleConnectionMilliseconds = 1500;
// Connections open at once; the oldest gives way to a new one beyond this.
constexpr int maxOpenConnections = 16;

// The socket's path, in a folder only this user can enter, so nobody else can take the name first:
// the user's runtime folder; without one, a folder of the user's own in the temporary folder; when
// another user holds that name, one inside the user's data folder. Empty when none is private.
QString instanceAddress() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && PrivateFolder::isPrivate(runtime))
        return QDir(runtime).filePath(applicationId);
    for (const QString& folder : {QDir(QDir::tempPath()).filePath(u"toolgrove-%1"_s.arg(::geteuid())),
                                  QDir(GroveStore::defaultRoot()).filePath(u"run"_s)}) {
        if (PrivateFolder::ensure(folder))
            return QDir(folder).filePath(applicationId);
    }
    return {};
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
    // Open connections, oldest first.
    auto open = std::make_shared<QList<QPointer<QLocalSocket>>>();
    QObject::connect(listener, &QLocalServer::newConnection, listener, [listener, open, &window] {
        while (QLocalSocket* connection = listener->nextPendingConnection()) {
            open->removeIf([](const QPointer<QLocalSocket>& socket) {
                return !socket || socket->state() != QLocalSocket::ConnectedState;
            });
            while (open->size() >= maxOpenConnections)
                open->takeFirst()->abort();
            open->append(connection);
            QTimer::singleShot(idleConnectionMilliseconds, connection, [connection] { connection->abort(); });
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
    // The cached catalog is read while the application object and the window are made. A start
    // that only hands over to a running window lets the read end before it leaves.
    GroveStore::Environment environment;
    environment.startupRead = GroveStore::readEarly();
    StartupWork::FontConfiguration fonts;
    QApplication application(argc, argv);
    StartupWork::IconDrawings icons;
    // Every way out waits for the helpers before the application object goes.
    const auto helpersDone = qScopeGuard([&fonts, &icons] {
        fonts.wait();
        icons.handOver();
    });
    StartupWork::limitPaintThreads();
    QApplication::setApplicationName(QStringLiteral("Toolgrove"));
    // Names the launcher entry: the Wayland app id, and what desktops match the window with.
    QGuiApplication::setDesktopFileName(applicationId);
    // An icon theme may draw its own; the application's own is compiled in.
    QApplication::setWindowIcon(QIcon::fromTheme(applicationId, QIcon(u":/app/%1.svg"_s.arg(applicationId))));

    // Two starts at once must not both find no window and both listen: the check and the listen
    // happen under a lock. Without the lock (an unwritable folder) the start goes on regardless.
    const QString address = instanceAddress();
    std::optional<QLockFile> startLock;
    if (address.isEmpty()) {
        std::fprintf(stderr, "toolgrove：找不到只属于你的文件夹来放窗口的本地套接字，以后的启动将各开一个窗口。\n");
    } else {
        startLock.emplace(address + u".lock"_s);
        if (!startLock->tryLock(5000))
            startLock.reset();
        switch (handOver(address, token)) {
        case Handover::done:
            return 0;
        case Handover::unanswered:
            std::fprintf(stderr, "toolgrove：工具林已在运行，但没有响应。\n");
            return 1;
        case Handover::noWindow:
            break;
        }
    }

    Theme::apply(application);
    QtTranslations::install(application);
    WidgetPanels panels;
    GroveStore store(&panels, {}, environment);
    // The icons need no fonts: they are drawn while the font configuration is still being read.
    icons.handOver();
    ContentView::prepareIcons(application.devicePixelRatio());
    fonts.wait();
    ContentView window(store);
    panels.setParentWidget(&window);
    const std::unique_ptr<QLocalServer> server = address.isEmpty() ? nullptr : listenForLaterStarts(address, window);
    startLock.reset();
    window.show();
    return application.exec();
}
