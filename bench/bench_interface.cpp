// How long the store holds the interface thread with a catalog of 50,000 commands: every event the
// thread handles (a queued scan result, a landed list, a timer) and every library action called on
// it are timed, and the longest is set against the 50 ms an interface may stall without the user
// feeling it; the goal is half of that. Also: how long closing the store takes while a helper program runs.
#include "BenchSupport.h"
#include "CatalogPersistence.h"
#include "DescriptionPackage.h"
#include "LibraryState.h"
#include "SafeProcess.h"
#include "ScanResult.h"
#include "SyntheticCatalog.h"
#include "store/GroveStore.h"
#include "store/Panels.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

constexpr qsizetype commandCount = 50'000;
constexpr int rounds = 5;
constexpr double budgetMs = 50;

// Times every event delivered on the interface thread, in wall time and in the thread's own CPU
// time (which other programs on a busy machine do not inflate).
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    // Since the last reset(), in seconds.
    double longest = 0;
    double longestCpu = 0;
    QString longestWhat;

    void reset() {
        longest = longestCpu = 0;
        longestWhat.clear();
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        const double start = now();
        const double startCpu = threadCpu();
        const bool handled = QCoreApplication::notify(receiver, event);
        note(now() - start, threadCpu() - startCpu, event->type() == QEvent::MetaCall ? u"a queued call"_s
                                                                                        : u"an event"_s);
        return handled;
    }

    void note(double seconds, double cpu, const QString& what) {
        if (seconds > longest) {
            longest = seconds;
            longestWhat = what;
        }
        longestCpu = std::max(longestCpu, cpu);
    }
};

class FixedPanels : public Panels {
public:
    QString openPath;
    QString savePath;
    std::optional<QString> openJsonFile(const QString&) override { return openPath; }
    std::optional<QString> saveJsonFile(const QString&, const QString&) override { return savePath; }
    std::optional<QStringList> chooseFolders(const QString&, const QString&) override { return std::nullopt; }
};

ScanResult scanOf(const QList<CommandRecord>& commands) {
    ScanResult result;
    result.commands = commands;
    result.directoryCount = 64;
    result.elapsed = 1.37;
    result.scannedAt = QDateTime::currentDateTimeUtc();
    return result;
}

// Runs the event loop until `scans` scans have completed and the store has no scan and no list in
// flight.
void settle(GroveStore& store, const std::atomic<int>& scansDone, int scans) {
    const double deadline = now() + 60;
    const auto busy = [&] { return scansDone < scans || store.scanning() || store.filtering(); };
    while (busy() && now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (busy())
        qFatal("the store did not settle");
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    qputenv("LC_ALL", "C.UTF-8");
    const QList<CommandRecord> commands = SyntheticCatalog::make(commandCount);

    QTemporaryDir temp;
    const QString root = temp.filePath(u"data"_s);
    CatalogPersistence::save(scanOf(commands), root + u"/catalog.json"_s);

    // A package of 2,000 notes and overrides for the import.
    const QString packagePath = temp.filePath(u"package.json"_s);
    {
        QJsonObject entries;
        for (qsizetype i = 0; i < 2'000; ++i) {
            entries.insert(commands[i * 20].name,
                           QJsonObject{{u"summary"_s, u"导入的说明 %1"_s.arg(i)}, {u"category"_s, u"text"_s}});
        }
        CatalogPersistence::writeAtomically(
            packagePath, QJsonDocument(QJsonObject{{u"version"_s, 1}, {u"commands"_s, entries}}).toJson());
    }

    FixedPanels panels;
    panels.openPath = packagePath;
    panels.savePath = temp.filePath(u"export.json"_s);

    GroveStore::Environment environment;
    environment.defaultDirectories = [] { return QStringList(); };
    // Every scan finds the same 50,000 commands, as a fresh list like a real scan returns.
    std::atomic<int> scansDone = 0;
    environment.scan = [&](const QStringList&, bool, const ScanLimits&, const CommandScanner::Progress&,
                           std::stop_token) {
        ScanResult result = scanOf(QList<CommandRecord>(commands.begin(), commands.end()));
        ++scansDone;
        return result;
    };

    // Start-up: the cached catalog is shown, then the first scan's result is applied.
    QList<double> startWalls, startCpus;
    std::unique_ptr<GroveStore> store;
    for (int round = 0; round < rounds; ++round) {
        store.reset();
        app.reset();
        const int scansBefore = scansDone;
        store = std::make_unique<GroveStore>(&panels, root, environment);
        settle(*store, scansDone, scansBefore + 1);
        startWalls.append(app.longest);
        startCpus.append(app.longestCpu);
    }
    print(u"interface: %1 commands; each figure is the longest hold of the interface thread, median of %2 rounds"_s
              .arg(commandCount)
              .arg(rounds));
    print(u"  action                                wall ms    CPU ms"_s);
    print(u"  %1 %2 %3"_s.arg(u"start-up: cached catalog, first scan"_s, -36)
              .arg(median(startWalls) * 1000, 8, 'f', 1)
              .arg(median(startCpus) * 1000, 9, 'f', 1));

    struct Action {
        QString name;
        std::function<void(GroveStore&, int round)> run;
    };
    const QList<Action> actions{
        {u"applied scan result"_s, [](GroveStore& s, int) { s.rescan(); }},
        {u"toggle favorite"_s, [&](GroveStore& s, int round) { s.toggleFavorite(commands[round].name); }},
        {u"note saved"_s,
         [&](GroveStore& s, int round) { s.setNote(u"我的说明 %1"_s.arg(round), commands[round * 7].name); }},
        {u"category override"_s,
         [&](GroveStore& s, int round) {
             s.updateLibrary([&](LibraryState& library) {
                 library.categories.insert(commands[round * 11].name, CommandCategory::media);
             });
         }},
        {u"group created"_s, [](GroveStore& s, int round) { s.createGroup(u"分组 %1"_s.arg(round)); }},
        {u"group membership"_s,
         [&](GroveStore& s, int round) {
             const QUuid id = s.library().groups.constLast().id;
             s.updateLibrary([&](LibraryState& library) { library.toggleMembership(commands[round].name, id); });
         }},
        {u"group deleted"_s, [](GroveStore& s, int) { s.deleteGroup(s.library().groups.constLast().id); }},
        {u"description import (2,000 entries)"_s, [](GroveStore& s, int) { s.importDescriptions(); }},
        {u"description export"_s, [](GroveStore& s, int) { s.exportDescriptions(); }},
        {u"search typed"_s, [](GroveStore& s, int round) { s.setQuery(round % 2 ? u"git"_s : u"压缩"_s); }},
    };

    double worst = median(startWalls);
    double worstCpu = median(startCpus);
    QString worstWhat = u"start-up"_s;
    for (const Action& action : actions) {
        QList<double> walls, cpus;
        QStringList whats;
        for (int round = 0; round < rounds; ++round) {
            app.reset();
            const int scansBefore = scansDone;
            const double start = now();
            const double startCpu = threadCpu();
            action.run(*store, round);
            app.note(now() - start, threadCpu() - startCpu, u"the call itself"_s);
            settle(*store, scansDone, scansBefore + (action.name == u"applied scan result"_s ? 1 : 0));
            store->clearError();
            walls.append(app.longest);
            cpus.append(app.longestCpu);
            whats.append(app.longestWhat);
        }
        print(u"  %1 %2 %3"_s.arg(action.name, -36).arg(median(walls) * 1000, 8, 'f', 1).arg(median(cpus) * 1000, 9, 'f', 1));
        if (median(walls) > worst) {
            worst = median(walls);
            worstWhat = action.name + u" ("_s + whats.value(walls.indexOf(*std::max_element(walls.begin(), walls.end()))) + u')';
        }
        worstCpu = std::max(worstCpu, median(cpus));
    }
    store->setQuery({});
    settle(*store, scansDone, 0);
    print(u"  longest: %1; longest in CPU time: %2 ms"_s.arg(worstWhat).arg(worstCpu * 1000, 0, 'f', 1));

    // Closing while a helper program runs: the store must not wait for it to finish.
    GroveStore::Environment slowHelper = environment;
    slowHelper.renderManual = [](const QString&, std::stop_token stop) {
        return SafeProcess::output(u"/bin/zsh"_s, {u"-f"_s, u"-c"_s, u"sleep 3"_s}, 4, std::move(stop));
    };
    QList<double> quits;
    for (int round = 0; round < 3; ++round) {
        const int scansBefore = scansDone;
        auto closing = std::make_unique<GroveStore>(&panels, root, slowHelper);
        settle(*closing, scansDone, scansBefore + 1);
        CommandRecord withPage = commands.first();
        withPage.manualPath = u"/nonexistent/page.1"_s;
        // The catalog save after the scan ends first: only the helper is measured.
        QThread::msleep(2'000);
        closing->readManual(withPage);
        QThread::msleep(100); // the helper is running by now
        const double start = now();
        closing.reset();
        quits.append(now() - start);
    }
    print(u"  closing the store while the manual is rendered: %1 ms (median of %2)"_s
              .arg(median(quits) * 1000, 0, 'f', 1)
              .arg(quits.size()));

    store.reset();
    printRatio(u"interface"_s, u"worst GUI-thread block, 50,000 commands, vs the 50 ms budget"_s, worst * 1000,
               budgetMs, 0.5, u"ms"_s);
    // The same in the thread's CPU time: what the store itself costs, whatever else the machine runs.
    printRatio(u"interface"_s, u"worst GUI-thread CPU time, 50,000 commands, vs the 50 ms budget"_s, worstCpu * 1000,
               budgetMs, 0.5, u"ms"_s);
    return 0;
}
