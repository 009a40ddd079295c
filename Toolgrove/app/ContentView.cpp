#include "app/ContentView.h"

#include "app/DetailPlaceholder.h"
#include "catalog/CatalogPane.h"
#include "catalog/CommandRowDelegate.h"
#include "catalog/SearchField.h"
#include "groups/GroupEditorView.h"
#include "inspector/InspectorView.h"
#include "scope/ScanScopeView.h"
#include "sidebar/SidebarView.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"
#include "widgets/Hairline.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QShowEvent>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

void ContentView::prepareIcons(qreal devicePixelRatio) {
    SidebarView::prepareIcons(devicePixelRatio);
    SearchField::prepareIcons(devicePixelRatio);
    CommandRowDelegate::prepareIcons(devicePixelRatio);
    DetailPlaceholder::prepareIcons(devicePixelRatio);
}

ContentView::ContentView(GroveStore& store, QWidget* parent) : QMainWindow(parent), m_store(store) {
    setWindowTitle(u"工具林 · Toolgrove"_s);
    resize(1240, 830);
    Theme::setBackground(this, Theme::paper());

    auto* row = new QWidget(this);
    // The content's least size; the window adds its menu bar to it.
    row->setMinimumSize(1040, 680);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar = new SidebarView(store, row);
    m_sidebar->setFixedWidth(218);
    layout->addWidget(m_sidebar);
    layout->addWidget(new Hairline(Qt::Vertical, row));

    m_catalog = new CatalogPane(store, row);
    m_catalog->setMinimumWidth(410);
    layout->addWidget(m_catalog, 1);
    layout->addWidget(new Hairline(Qt::Vertical, row));

    m_detail = new QStackedWidget(row);
    m_detail->setFixedWidth(338);
    m_placeholder = new DetailPlaceholder(m_detail);
    m_detail->addWidget(m_placeholder);
    m_detailPending = new QWidget(m_detail);
    m_detail->addWidget(m_detailPending);
    layout->addWidget(m_detail);
    setCentralWidget(row);

    buildMenus();

    connect(m_sidebar, &SidebarView::createGroupRequested, this, [this] { openGroupEditor(std::nullopt); });
    connect(m_sidebar, &SidebarView::renameGroupRequested, this, [this](const QUuid& id) { openGroupEditor(id); });
    connect(m_sidebar, &SidebarView::deleteGroupRequested, this, &ContentView::confirmGroupDeletion);
    connect(m_sidebar, &SidebarView::scopeRequested, this, &ContentView::showScope);

    connect(&store, &GroveStore::selectionChanged, this, &ContentView::showDetail);
    connect(&store, &GroveStore::commandsChanged, this, &ContentView::showDetail);
    connect(&store, &GroveStore::scanningChanged, this, [this] { m_rescanAction->setEnabled(!m_store.scanning()); });
    connect(&store, &GroveStore::errorChanged, this, &ContentView::showError);
    showDetail();
}

void ContentView::showEvent(QShowEvent* event) {
    // The cache is read while the window is built and is usually in by now, or nearly: a short wait
    // paints the window once, with its list, instead of empty first and again a moment later.
    if (!event->spontaneous())
        m_store.awaitCachedCatalog(std::chrono::milliseconds(30));
    QMainWindow::showEvent(event);
    // A notice the store already holds (a damaged library at start-up) is shown with the window.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, &ContentView::showError);
}

void ContentView::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Queued, so that it runs once this whole first frame, the list included, is painted.
    if (!m_painted) {
        m_painted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_firstFramePainted = true;
                m_store.windowPainted();
                if (m_detail->currentWidget() == m_detailPending)
                    showDetail();
            },
            Qt::QueuedConnection);
    }
}

void ContentView::buildMenus() {
    QMenu* file = menuBar()->addMenu(u"文件"_s);
    m_searchAction = file->addAction(u"搜索命令"_s, QKeySequence::Find, this, &ContentView::focusSearch);
    m_searchAction->setShortcutContext(Qt::WindowShortcut);
    m_rescanAction = file->addAction(u"重新扫描命令"_s, QKeySequence(Qt::CTRL | Qt::Key_R), this,
                                     [this] { m_store.rescan(); });
    m_rescanAction->setShortcutContext(Qt::WindowShortcut);
    m_rescanAction->setEnabled(!m_store.scanning());
    file->addSeparator();
    file->addAction(u"退出"_s, QKeySequence::Quit, this, &QWidget::close);
}

void ContentView::focusSearch() {
    m_catalog->focusSearch();
}

void ContentView::showDetail() {
    if (const std::optional<CommandRecord> command = m_store.selected()) {
        // The inspector is the most the window builds: it is made once the first frame, with the
        // list, has been painted (the selection starts on a command that is usually there), and its
        // column stays blank until then.
        if (!m_inspector && !m_firstFramePainted) {
            m_detail->setCurrentWidget(m_detailPending);
            return;
        }
        if (!m_inspector) {
            m_inspector = new InspectorView(m_store, m_detail);
            m_detail->addWidget(m_inspector);
        }
        m_inspector->setCommand(*command);
        m_detail->setCurrentWidget(m_inspector);
    } else {
        m_detail->setCurrentWidget(m_placeholder);
    }
}

void ContentView::showError() {
    const std::optional<QString>& error = m_store.error();
    if (m_errorAlert) {
        // One message at a time: a new one replaces the text, a cleared one empties it.
        m_errorAlert->setInformativeText(error.value_or(QString()));
        return;
    }
    if (!error || !isVisible())
        return;
    QMessageBox* alert = makeAlert(u"工具林"_s, *error);
    alert->setObjectName(u"errorAlert"_s);
    QPushButton* ok = alert->addButton(u"知道了"_s, QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    // The button, Escape and closing the window all end here.
    connect(alert, &QDialog::finished, this, [this] { m_store.clearError(); });
    m_errorAlert = alert;
    alert->open();
}

QMessageBox* ContentView::makeAlert(const QString& title, const QString& message) {
    // The title is also shown in bold above the message: many window managers draw a dialog that
    // is attached to its window without a title bar.
    auto* alert = new QMessageBox(QMessageBox::NoIcon, title, title, QMessageBox::NoButton, this);
    alert->setInformativeText(message);
    if (auto* heading = alert->findChild<QLabel*>(u"qt_msgbox_label"_s))
        heading->setFont(Theme::headline());
    if (auto* text = alert->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
        text->setMinimumWidth(320);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    return alert;
}

void ContentView::showScope() {
    if (!m_scope) {
        m_scope = new ScanScopeView(m_store, this);
    }
    m_scope->showAbove(m_sidebar->scopeButton());
}

void ContentView::openGroupEditor(const std::optional<QUuid>& group) {
    GroupEditor item;
    item.groupId = group;
    if (group) {
        for (const CommandGroup& existing : m_store.library().groups) {
            if (existing.id == *group)
                item.name = existing.name;
        }
    }
    auto save = [this, group](const QString& name) {
        if (group)
            m_store.updateLibrary([&](LibraryState& library) { library.renameGroup(*group, name); });
        else
            m_store.createGroup(name);
    };
    auto* editor = new GroupEditorView(item, save, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

void ContentView::confirmGroupDeletion(const QUuid& group) {
    m_deleting.reset();
    for (const CommandGroup& existing : m_store.library().groups) {
        if (existing.id == group)
            m_deleting = existing;
    }
    if (!m_deleting)
        return;
    QMessageBox* alert =
        makeAlert(u"删除分组？"_s, u"只删除分组「%1」，其中的命令仍保留在全部命令中。"_s.arg(m_deleting->name));
    alert->setObjectName(u"deleteGroupAlert"_s);
    // Both as actions, so they keep this order ("取消" first) whatever the platform's button layout.
    QPushButton* cancel = alert->addButton(u"取消"_s, QMessageBox::ActionRole);
    QPushButton* remove = alert->addButton(u"删除分组"_s, QMessageBox::ActionRole);
    Theme::setForeground(remove, Theme::accentInk()); // the destructive choice
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(alert, &QDialog::finished, this, [this, alert, remove] {
        // Only the destructive button deletes; every other way out leaves the group.
        if (alert->clickedButton() == remove && m_deleting)
            m_store.deleteGroup(m_deleting->id);
        m_deleting.reset();
    });
    alert->open();
}
