// Start-up of the window to its first painted command list, with a cached catalog of 50,000
// records, against a bare Qt Widgets window that paints one line of Chinese text, both started as
// whole processes the same way and timed from the start of the process to the end of that first
// paint (what comes after it, the program's exit, is not start-up); and the resident memory of each
// at that moment.
#include "BenchSupport.h"
#include "CatalogFile.h"
#include "ScanResult.h"
#include "SyntheticCatalog.h"
#include "app/ContentView.h"
#include "platform/StartupWork.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

// Single starts on a shared machine vary by a fifth or more; the medians of 21 alternating pairs hold
// steady between runs.
constexpr int rounds = 21;

// The peak resident memory of this process in kilobytes.
qint64 peakResidentKilobytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    }
    return 0;
}

// Prints the peak memory and the monotonic clock's time, and ends the event loop, once the first
// frame in which the watched widget painted is done: every widget of the window painted and the
// frame handed to the screen. The window's frames are made when its native window is exposed or asks
// for an update; the watcher carries out that event itself and takes the time right after it. (The
// time of a zero timer after the paint would also count what the program had queued before it.)
class FirstFrame : public QObject {
public:
    explicit FirstFrame(std::function<bool()> ready) : m_ready(std::move(ready)) {}

    // `painter` is the widget whose paint counts; `window` is its top-level widget, shown.
    void watch(QWidget* painter, QWidget* window) {
        painter->installEventFilter(this);
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_done)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Paint && m_ready())
            m_painted = true;
        if (qobject_cast<QWindow*>(watched) &&
            (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest)) {
            watched->removeEventFilter(this);
            watched->event(event);
            if (m_painted)
                finish();
            else
                watched->installEventFilter(this);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void finish() {
        m_done = true;
        const double painted = now();
        std::printf("%lld %.6f\n", static_cast<long long>(peakResidentKilobytes()), painted);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    }

    std::function<bool()> m_ready;
    bool m_painted = false;
    bool m_done = false;
};

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(Theme::font(13));
        painter.drawText(rect(), Qt::AlignCenter, u"工具林：你的电脑，比想象中更有本领。"_s);
    }
};

int runBare(int argc, char** argv) {
    QApplication application(argc, argv);
    BareWindow window;
    window.resize(1240, 830);
    FirstFrame watcher([] { return true; });
    window.show();
    watcher.watch(&window, &window);
    return application.exec();
}

int runWindow(int argc, char** argv, const QString& dataFolder) {
    // As the window's entry does: the cache is read while the application object is made.
    GroveStore::Environment environment;
    environment.startupRead = GroveStore::readEarly(dataFolder);
    StartupWork::FontConfiguration fonts;
    QApplication application(argc, argv);
    StartupWork::IconDrawings icons;
    StartupWork::limitPaintThreads();
    Theme::apply(application);
    // The measure is the window over the cached catalog; the scan that follows waits to be stopped.
    environment.scan = [](const QStringList&, bool, const ScanLimits&, const CommandScanner::Progress&,
                          std::stop_token stop) {
        while (!stop.stop_requested())
            QThread::msleep(5);
        return ScanResult();
    };
    GroveStore store(nullptr, dataFolder, environment);
    // The icons need no fonts: they are drawn while the font configuration is still being read.
    icons.handOver();
    ContentView::prepareIcons(application.devicePixelRatio());
    fonts.wait();
    ContentView window(store);
    QAbstractItemView* list = nullptr;
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        if (view->objectName() == u"commandTable"_s || !list)
            list = view;
    }
    if (!list) {
        std::fprintf(stderr, "the window has no command list\n");
        return 1;
    }
    FirstFrame watcher([list] { return list->model() && list->model()->rowCount() > 0 && list->isVisible(); });
    window.show();
    watcher.watch(list->viewport(), &window);
    return application.exec();
}

// Saved as a scan saves it: the catalog with its cache.
void saveCachedCatalog(const QString& dataFolder) {
    ScanResult scan;
    scan.commands = SyntheticCatalog::make(50'000);
    scan.directoryCount = 64;
    scan.elapsed = 1.37;
    scan.scannedAt = QDateTime::currentDateTimeUtc();
    CatalogFile(dataFolder).save(scan);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--window") == 0)
        return runWindow(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    // "--prepare FOLDER" only writes the data folder, so that one start can be profiled with
    // "--window FOLDER".
    if (argc > 2 && qstrcmp(argv[1], "--prepare") == 0) {
        saveCachedCatalog(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    QTemporaryDir data;
    saveCachedCatalog(data.path());

    const QString self = QCoreApplication::applicationFilePath();
    const QString output = data.filePath(u"memory.txt"_s);
    // The child's line: its peak memory in kilobytes, then the clock's time at the end of its first paint.
    struct Start {
        double paintedAfter; // seconds from the start of the process
        double megabytes;
    };
    const auto start = [&](const QStringList& arguments) {
        const double started = now();
        run({arguments}, {}, output, 0);
        QFile file(output);
        const QList<QByteArray> fields =
            file.open(QIODevice::ReadOnly) ? file.readAll().simplified().split(' ') : QList<QByteArray>();
        if (fields.size() != 2)
            qFatal("%s printed no first paint", qPrintable(arguments.join(u' ')));
        return Start{fields[1].toDouble() - started, fields[0].toLongLong() / 1024.0};
    };
    QList<double> window, bare, windowMemory, bareMemory;
    for (int round = 0; round < rounds; ++round) {
        const Start ours = start({self, u"--window"_s, data.path()});
        window.append(ours.paintedAfter);
        windowMemory.append(ours.megabytes);
        const Start peer = start({self, u"--bare"_s});
        bare.append(peer.paintedAfter);
        bareMemory.append(peer.megabytes);
    }
    print(u"window over 50,000 cached records: %1 ms to the first painted list, peak %2 MB resident; "
          u"bare window: %3 ms, %4 MB"_s.arg(median(window) * 1000, 0, 'f', 0)
              .arg(median(windowMemory), 0, 'f', 0)
              .arg(median(bare) * 1000, 0, 'f', 0)
              .arg(median(bareMemory), 0, 'f', 0));
    printRatio(u"startup"_s, u"start to first painted list (50,000 cached) vs bare Qt window"_s, median(window) * 1000,
               median(bare) * 1000, 2.0, u"ms"_s);
    // Memory as a difference: the goal is at most 60 MB above the bare window.
    printRatio(u"memory"_s, u"peak resident MB above the bare window (goal: 60 MB more)"_s,
               median(windowMemory) - median(bareMemory), 60.0, 1.0, u"MB"_s);
    return 0;
}
