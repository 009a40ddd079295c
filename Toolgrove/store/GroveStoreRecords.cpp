#include "store/GroveStore.h"
#include "store/GroveStoreInternal.h"

#include "CoreError.h"
#include "ScanRecords.h"

#include <QDeadlineTimer>

using namespace Qt::Literals::StringLiterals;

using StoreInternal::BackgroundTask;

// What the scans leave beside the catalog: the commands new on the machine, the usage counts from
// the shell history and the purposes file of the prompt's completion.

namespace {

// Reading the history when the user turns the counting on gets the scan's own time limit.
constexpr qint64 historyMilliseconds = 20'000;

} // namespace

std::optional<QDateTime> GroveStore::firstSeen(const QString& name) const {
    if (!m_changes || !m_newNames.contains(name))
        return std::nullopt;
    return m_changes->appeared.value(name);
}

bool GroveStore::showsNewCommands() const {
    return m_changes && m_changes->hasRecentChange(m_environment.now());
}

qint64 GroveStore::usageCount(const QString& name) const {
    return m_usage ? m_usage->countOf(name) : 0;
}

QStringList GroveStore::orderPriorities() const {
    return m_usage ? m_usage->mostUsed() + priorities : priorities;
}

void GroveStore::setChanges(const std::optional<CatalogChanges>& changes) {
    m_changes = changes;
    refreshNewCommands();
}

void GroveStore::refreshNewCommands() {
    QStringList names;
    if (m_changes) {
        // The recent names are few and the catalog may hold 50,000: it is looked through once for
        // them, without a set of all its names.
        const QStringList recent = m_changes->recentlyAppeared(m_environment.now());
        if (!recent.isEmpty()) {
            const QSet<QString> wanted(recent.cbegin(), recent.cend());
            QSet<QString> present;
            for (const CommandRecord& record : std::as_const(m_commands)) {
                if (wanted.contains(record.name))
                    present.insert(record.name);
            }
            for (const QString& name : recent) {
                if (present.contains(name))
                    names.append(name);
            }
        }
    }
    m_newCommands = names;
    m_newNames = QSet<QString>(names.cbegin(), names.cend());
    emit changesChanged();
    if (m_navigation.kind() == GroveNavigation::Kind::newCommands)
        refresh(false);
}

void GroveStore::applyScanRecords(quint64 usageGeneration, const ScanRecords::Outcome& outcome) {
    setChanges(outcome.changes);
    if (outcome.usage && usageGeneration == m_usageGeneration && m_usage)
        applyUsage(usageGeneration, *outcome.usage);
    if (!outcome.failures.isEmpty())
        setError(u"扫描完成，但记录保存失败："_s + outcome.failures.join(u' '));
}

void GroveStore::setUsageCounting(bool on) {
    if (on == m_usage.has_value())
        return;
    ++m_usageGeneration;
    if (on) {
        m_usage = UsageCounts{};
        emit usageChanged();
        countUsageNow();
        return;
    }
    m_usage.reset();
    emit usageChanged();
    refresh(false);
    // After every write that was asked for before, so no earlier write brings the counts back.
    m_cachePool.start(new BackgroundTask([this, root = m_root] {
        try {
            ScanRecords::stopUsage(root);
        } catch (const std::exception& failure) {
            QMetaObject::invokeMethod(
                this,
                [this, message = CoreError::describe(failure)] { setError(u"使用次数未能删除："_s + message); },
                Qt::QueuedConnection);
        }
    }));
}

void GroveStore::countUsageNow() {
    m_cachePool.start(new BackgroundTask([this, root = m_root, commands = m_commands,
                                          history = m_environment.historySources(), generation = m_usageGeneration,
                                          closing = m_closing.get_token()] {
        try {
            ScanRecords::startUsage(root);
            const UsageCounts usage =
                ScanRecords::countUsage(commands, history, QDeadlineTimer(historyMilliseconds), closing);
            ScanRecords::writeUsage(root, usage);
            QMetaObject::invokeMethod(
                this, [this, generation, usage] { applyUsage(generation, usage); }, Qt::QueuedConnection);
        } catch (const std::exception& failure) {
            QMetaObject::invokeMethod(
                this,
                [this, message = CoreError::describe(failure)] { setError(u"使用次数保存失败："_s + message); },
                Qt::QueuedConnection);
        }
    }));
}

void GroveStore::applyUsage(quint64 generation, const UsageCounts& usage) {
    if (generation != m_usageGeneration || !m_usage)
        return; // the counting was turned off (and maybe on again) meanwhile
    m_usage = usage;
    emit usageChanged();
    refresh(false);
}

void GroveStore::refreshPurposes() {
    // Only a note changes a purpose between scans; before the first scan there is nothing to write.
    if (!m_scan || !m_purposeNotes || *m_purposeNotes == m_library.notes)
        return;
    m_purposeNotes = m_library.notes;
    m_cachePool.start(new BackgroundTask([this, root = m_root, commands = m_commands, library = m_library] {
        try {
            ScanRecords::writePurposes(root, commands, library);
        } catch (const std::exception& failure) {
            QMetaObject::invokeMethod(
                this,
                // Beside what is shown already (a failed library save says the same about the folder).
                [this, message = CoreError::describe(failure)] { addNotice(u"命令补全的说明保存失败："_s + message); },
                Qt::QueuedConnection);
        }
    }));
}
