/*
 * Explains an empty list with one of two stacked pages, both built once in the constructor: a
 * spinner, or an icon with heading, message and buttons. The refresh step picks the page and fills
 * in its texts from the store's current state. Nothing here listens to the store, so the owner has
 * to call for a refresh whenever that state changes. The buttons only write to the store.
 */
#include "catalog/CatalogEmptyState.h"

#include "store/GroveStore.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "widgets/Labels.h"
#include "widgets/Spinner.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QVBoxLayout* centredStack(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(15);
    layout->setAlignment(Qt::AlignCenter);
    return layout;
}

QLabel* centredLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = Labels::make(text, font, color, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

CatalogEmptyState::CatalogEmptyState(GroveStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    m_pages = new QStackedLayout(this);

    m_scanningPage = new QWidget(this);
    QVBoxLayout* scanning = centredStack(m_scanningPage);
    scanning->addWidget(new Spinner(Spinner::Size::regular, m_scanningPage), 0, Qt::AlignHCenter);
    scanning->addWidget(centredLabel(u"正在发现你的命令…"_s, Theme::headline(), Theme::ink(), m_scanningPage));
    m_pages->addWidget(m_scanningPage);

    m_messagePage = new QWidget(this);
    QVBoxLayout* message = centredStack(m_messagePage);
    m_icon = new QLabel(m_messagePage);
    m_icon->setAlignment(Qt::AlignCenter);
    message->addWidget(m_icon);
    m_heading = centredLabel({}, Theme::headline(), Theme::ink(), m_messagePage);
    message->addWidget(m_heading);
    m_message = centredLabel({}, Theme::font(12), Theme::muted(), m_messagePage);
    message->addWidget(m_message);
    m_clearFilters = new QPushButton(u"清除筛选"_s, m_messagePage);
    m_clearFilters->setAccessibleName(u"清除筛选"_s);
    message->addWidget(m_clearFilters, 0, Qt::AlignHCenter);
    m_showAll = new QPushButton(u"去全部命令中挑选"_s, m_messagePage);
    m_showAll->setAccessibleName(u"去全部命令中挑选"_s);
    message->addWidget(m_showAll, 0, Qt::AlignHCenter);
    m_pages->addWidget(m_messagePage);

    connect(m_clearFilters, &QPushButton::clicked, this, [this] {
        // Both filters are reset, since either one alone can keep the list empty. The page itself
        // is left as it is until the next refresh.
        m_store.setQuery(QString());
        m_store.setSource(GroveStore::allSources);
    });
    connect(m_showAll, &QPushButton::clicked, this, [this] { m_store.setNavigation(GroveNavigation::all()); });
    // The labels are created without text and both buttons start out unhidden, so one refresh is
    // needed before the page is first seen.
    refresh();
}

void CatalogEmptyState::refresh() {
    // A running scan comes before every other reason: an empty list means little until it ends.
    // The message page keeps its old texts meanwhile and is filled in again by the first refresh
    // after the scan.
    if (m_store.scanning()) {
        m_pages->setCurrentWidget(m_scanningPage);
        return;
    }
    m_pages->setCurrentWidget(m_messagePage);
    // A search outranks the navigation in heading, icon and message. An empty result inside a
    // group therefore shows the search advice, not the hint about ticking groups.
    const bool searching = !m_store.query().isEmpty();
    const GroveNavigation::Kind kind = m_store.navigation().kind();
    m_icon->setPixmap(
        Icons::pixmap(searching ? u"magnifyingglass"_s : u"tray"_s, 30, Theme::muted(), devicePixelRatioF()));
    m_heading->setText(searching ? u"没有找到匹配的命令"_s : u"这个工具箱还很安静"_s);
    if (searching)
        m_message->setText(u"试试命令名称，或用“下载”“文件”等用途关键词。"_s);
    else if (kind == GroveNavigation::Kind::group)
        m_message->setText(u"在命令详情中勾选分组，\n同一个命令可以加入多个工具箱。"_s);
    else if (kind == GroveNavigation::Kind::favorites)
        m_message->setText(u"点击命令旁的星标，把它放到这里。"_s);
    else if (kind == GroveNavigation::Kind::newCommands)
        m_message->setText(u"最近 30 天没有新装的命令。\n安装软件后重新扫描，新出现的命令会列在这里。"_s);
    else
        m_message->setText(u"可以切换来源筛选，或重新扫描本机命令。"_s);
    // Visible only if there is something to clear: a search text or a source other than the one
    // for all.
    m_clearFilters->setVisible(searching || m_store.source() != GroveStore::allSources);
    // Depends on the navigation alone, so a fruitless search inside a group offers both buttons.
    m_showAll->setVisible(kind == GroveNavigation::Kind::group);
}
