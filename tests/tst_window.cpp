#include "app/ContentView.h"
#include "store/GroveStore.h"
#include "store/Panels.h"
#include "theme/Theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Export goes to a file that cannot be written; every other dialog is cancelled.
struct NoPanels : Panels {
    std::optional<QString> openJsonFile(const QString&) override { return std::nullopt; }
    std::optional<QString> saveJsonFile(const QString&, const QString&) override {
        return u"/proc/toolgrove-cannot-write.json"_s;
    }
    std::optional<QStringList> chooseFolders(const QString&, const QString&) override { return std::nullopt; }
};

ScanResult fakeScan(const QStringList&, bool, const ScanLimits&, const CommandScanner::Progress&, std::stop_token) {
    ScanResult result;
    for (const char* name : {"curl", "git", "ls", "ssh", "tar", "zz-own-tool"})
        result.commands.append(CommandRecord::make(QString::fromLatin1(name),
                                                   {u"/usr/bin/"_s + QString::fromLatin1(name)}, std::nullopt,
                                                   std::nullopt, false));
    result.directoryCount = 1;
    result.elapsed = 0.25;
    result.scannedAt = QDateTime::currentDateTimeUtc();
    return result;
}

} // namespace

// The main window over a store with a scripted scan: it lists, selects, searches and reports.
class WindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    NoPanels m_panels;
    std::unique_ptr<GroveStore> m_store;
    std::unique_ptr<ContentView> m_window;

    void screenshot(const QString& name) {
        const QByteArray folder = qgetenv("TOOLGROVE_SCREENSHOTS");
        if (!folder.isEmpty())
            QVERIFY(m_window->grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s));
    }

private slots:
    void initTestCase() {
        Theme::apply(*qApp);
        GroveStore::Environment environment;
        environment.defaultDirectories = [] { return QStringList{u"/usr/bin"_s}; };
        environment.scan = fakeScan;
        m_store = std::make_unique<GroveStore>(&m_panels, m_data.path(), environment);
        m_window = std::make_unique<ContentView>(*m_store);
        // Every change of the list model below is checked against the item-model contract.
        new QAbstractItemModelTester(m_window->findChild<QListView*>(u"commandList"_s)->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, this);
        m_window->show();
        QTRY_COMPARE(m_store->results().size(), 6);
    }

    void listsAndSelects() {
        auto* list = m_window->findChild<QListView*>(u"commandList"_s);
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 6);
        QTRY_COMPARE(list->currentIndex().data().toString(), u"curl"_s); // the initial selection
        screenshot(u"window"_s);
    }

    void searchFieldFiltersTheList() {
        auto* search = m_window->findChild<QLineEdit*>(u"search"_s);
        m_window->focusSearch();
        QTest::keyClicks(search, u"ssh"_s);
        QTRY_COMPARE(m_store->results().size(), 1);
        QTRY_COMPARE(m_store->selection(), u"ssh"_s);
        screenshot(u"search"_s);
        search->clear();
        m_store->setQuery({});
        QTRY_COMPARE(m_store->results().size(), 6);
    }

    void favoriteShowsInTheSidebarCount() {
        m_store->toggleFavorite(u"git"_s);
        QCOMPARE(m_store->favoriteCount(), 1);
        bool found = false;
        for (auto* label : m_window->findChildren<QListWidget*>()) {
            for (int i = 0; i < label->count(); ++i)
                found = found || label->item(i)->text() == u"我的收藏  1"_s;
        }
        QVERIFY(found);

        auto* sidebar = m_window->findChild<QListWidget*>(u"sidebar"_s);
        m_store->setNavigation(GroveNavigation::favorites());
        QVERIFY(sidebar->currentItem()->text().startsWith(u"我的收藏"_s));
        QTRY_COMPARE(m_store->results().size(), 1);
        m_store->setNavigation(GroveNavigation::all());
        QVERIFY(sidebar->currentItem()->text().startsWith(u"全部命令"_s));
        QTRY_COMPARE(m_store->results().size(), 6);
    }

    void errorsShowAsAnAlertAndClear() {
        QString shown;
        QTimer::singleShot(300, this, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    shown = box->windowTitle() + u'|' + box->text();
                    box->buttons().constFirst()->click();
                }
            }
        });
        m_store->exportDescriptions();
        QVERIFY(m_store->error());
        QTRY_VERIFY(shown.startsWith(u"工具林|导出失败："_s));
        QTRY_VERIFY(!m_store->error());
    }
};

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
