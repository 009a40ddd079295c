#pragma once

#include "app/ContentView.h"
#include "store/GroveStore.h"
#include "store/Panels.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Dialog answers a window test scripts in advance; an unset answer counts as cancelled.
struct ScriptedPanels : Panels {
    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QStringList> foldersAnswer;
    int opened = 0;

    std::optional<QString> openJsonFile(const QString&) override {
        ++opened;
        return openAnswer;
    }
    std::optional<QString> saveJsonFile(const QString&, const QString&) override {
        ++opened;
        return saveAnswer;
    }
    std::optional<QStringList> chooseFolders(const QString&, const QString&) override {
        ++opened;
        return foldersAnswer;
    }
};

// A fresh data folder, store and main window over a fixed fixture catalog. The scan is scripted:
// it returns the fixture at once, or waits while `holdScan` is set (a scan in progress); while
// `installLater` is set it returns laterScan(). The present moment is a day after laterScan(), and
// no shell history is read unless `adjust` gives one.
class WindowFixture {
public:
    // `library` is written as "library.json" before the store starts when given; `adjust` changes
    // the store's environment before the store is made.
    explicit WindowFixture(const std::optional<QByteArray>& library = std::nullopt,
                           const std::function<void(GroveStore::Environment&)>& adjust = {});
    ~WindowFixture();

    // The fixture catalog: curl, git (two paths), ls, ssh, tar, python3 (three paths), jq under Homebrew, ffmpeg
    // with a manual page, cd (builtin without file), echo (builtin with a file), a user tool and
    // a command without description.
    static ScanResult fixtureScan();
    // The fixture a day later: rg and fd installed, zz-undescribed removed.
    static ScanResult laterScan();

    GroveStore& store() { return *m_store; }
    ContentView& window() { return *m_window; }
    ScriptedPanels& panels() { return m_panels; }
    QString dataFolder() const { return m_data.path(); }

    // Shows the window and waits until the first scan's list is there.
    void showAndWait();

    std::shared_ptr<std::atomic<bool>> holdScan = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> installLater = std::make_shared<std::atomic<bool>>(false);

private:
    QTemporaryDir m_data;
    ScriptedPanels m_panels;
    std::unique_ptr<GroveStore> m_store;
    std::unique_ptr<ContentView> m_window;
};

// The first visible widget of type T under `root` (or among the top-level widgets when null) whose
// accessible name is `name`.
template <typename T>
T* findByName(const QString& name, QWidget* root = nullptr) {
    const QList<QWidget*> roots = root ? QList<QWidget*>{root} : QApplication::topLevelWidgets();
    for (QWidget* top : roots) {
        if (auto* self = qobject_cast<T*>(top); self && self->accessibleName() == name)
            return self;
        for (T* widget : top->findChildren<T*>()) {
            if (widget->accessibleName() == name && widget->isVisibleTo(top))
                return widget;
        }
    }
    return nullptr;
}

// The open top-level dialog or popup of type T, or null.
template <typename T>
T* openTopLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Saves a screenshot of `widget` as NAME.png into $TOOLGROVE_SCREENSHOTS when that is set.
void saveScreenshot(QWidget* widget, const QString& name);
