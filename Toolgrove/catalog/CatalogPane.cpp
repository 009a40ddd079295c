/*
 * Builds the list column from top to bottom (heading, search, filters, list, footer) and keeps it
 * in step with the store. Control runs in a circle: a widget's signal calls a setter of the store,
 * and the store's change signals call the show functions, which read the store again and write the
 * widgets. The pane therefore keeps no query, source, order or selection of its own. The show
 * functions use the widgets without null checks, so the sections must be built before the first of
 * them runs.
 */
#include "catalog/CatalogPane.h"

#include "catalog/CatalogEmptyState.h"
#include "catalog/CommandTable.h"
#include "catalog/ElidedLabel.h"
#include "catalog/SearchField.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"
#include "widgets/GrovePicker.h"
#include "widgets/Hairline.h"
#include "widgets/IconButton.h"
#include "widgets/Labels.h"
#include "widgets/PlainButton.h"
#include "widgets/Spinner.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStackedWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A widget holding `child` with margins around it.
QWidget* padded(QWidget* child, const QMargins& margins, QWidget* parent) {
    // The child may arrive without a parent, as the table and the search field do; the holder
    // adopts it and deletes it with itself.
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    child->setParent(holder);
    layout->addWidget(child);
    return holder;
}

QString subtitleOf(GroveNavigation::Kind kind) {
    // There is no default case, so a compiler can warn when a new kind lacks its text; the empty
    // return below serves a value outside the enumerators.
    switch (kind) {
    case GroveNavigation::Kind::all:
#ifdef Q_OS_MACOS
        return u"你的 Mac，比想象中更有本领。"_s;
#else
        return u"你的电脑，比想象中更有本领。"_s;
#endif
    case GroveNavigation::Kind::favorites:
        return u"把趁手的工具，留在手边。"_s;
    case GroveNavigation::Kind::newCommands:
        return u"最近 30 天里，这台电脑新装的命令。"_s;
    case GroveNavigation::Kind::category:
        return u"按用途探索，找到解决问题的工具。"_s;
    case GroveNavigation::Kind::group:
        return u"围绕你的工作，整理自己的命令工具箱。"_s;
    }
    return {};
}

} // namespace

CatalogPane::CatalogPane(GroveStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(buildHeading());
    layout->addWidget(buildSearch());
    layout->addWidget(buildFilters());
    layout->addWidget(padded(new Hairline(Qt::Horizontal), QMargins(26, 0, 26, 0), this));

    m_list = new QStackedWidget(this);
    m_table = new CommandTable();
    // New names reach the table apart from its rows: once here and again on changesChanged.
    // showList does not pass them.
    m_table->setNewNames(store.newNames());
    m_tablePage = padded(m_table, QMargins(9, 0, 9, 0), m_list);
    m_list->addWidget(m_tablePage);
    layout->addWidget(m_list, 1);

    layout->addWidget(new Hairline(Qt::Horizontal, this));
    layout->addWidget(buildFooter());

    connect(m_table, &CommandTable::selectionPicked, this, [this](const QString& name) { m_store.setSelection(name); });
    connect(m_table, &CommandTable::favoriteToggled, this, [this](const QString& name) { m_store.toggleFavorite(name); });
    // The signal carries the group first, while toggleMembership takes the name first.
    connect(m_table, &CommandTable::membershipToggled, this, [this](const QUuid& group, const QString& name) {
        m_store.updateLibrary([&](LibraryState& library) { library.toggleMembership(name, group); });
    });

    // The list is shown again even before resultsChanged brings other rows, because the empty
    // state's wording follows the search text too.
    connect(&store, &GroveStore::queryChanged, this, [this] {
        showHeading();
        showSearch();
        showList();
    });
    // The scope changes only the subtitle and the colours of the two scope buttons here; rows that
    // differ because of it arrive with resultsChanged.
    connect(&store, &GroveStore::searchEverywhereChanged, this, [this] {
        showHeading();
        showSearch();
    });
    connect(&store, &GroveStore::navigationChanged, this, [this] {
        showHeading();
        showList();
    });
    connect(&store, &GroveStore::libraryChanged, this, [this] {
        showHeading(); // a renamed group
        showList();
    });
    connect(&store, &GroveStore::resultsChanged, this, [this] {
        showFilters();
        showList();
    });
    connect(&store, &GroveStore::filteringChanged, this, &CatalogPane::showFilters);
    connect(&store, &GroveStore::changesChanged, this, [this] { m_table->setNewNames(m_store.newNames()); });
    connect(&store, &GroveStore::sourceChanged, this, [this] {
        showFilters();
        showList();
    });
    connect(&store, &GroveStore::sourceValuesChanged, this, &CatalogPane::showFilters);
    connect(&store, &GroveStore::orderChanged, this, &CatalogPane::showFilters);
    connect(&store, &GroveStore::selectionChanged, this, [this] { m_table->setSelectedName(m_store.selection()); });
    // A scan touches three places: the button that starts or stops it, the empty state's spinner
    // page and the footer.
    connect(&store, &GroveStore::scanningChanged, this, [this] {
        showHeading();
        showList();
        showFooter();
    });
    connect(&store, &GroveStore::progressChanged, this, &CatalogPane::showFooter);
    connect(&store, &GroveStore::scanChanged, this, &CatalogPane::showFooter);

    // The signals report only later changes, so the store's present state is fetched once here,
    // after the widgets and connections exist.
    m_table->setSelectedName(store.selection());
    showHeading();
    showSearch();
    showFilters();
    showList();
    showFooter();
}

QWidget* CatalogPane::buildHeading() {
    auto* heading = new QWidget(this);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(26, 29, 26, 24);
    row->setSpacing(8);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(7);
    m_title = new ElidedLabel({}, heading);
    m_title->setFont(Theme::font(29, QFont::DemiBold, Theme::Design::serif));
    m_title->setAccessibleName(u"列表标题"_s);
    texts->addWidget(m_title);
    m_subtitle = Labels::muted({}, 12, heading);
    m_subtitle->setAccessibleName(u"列表说明"_s);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_rescan = new IconButton(u"arrow.clockwise"_s, 13, Theme::ink(), QSize(30, 30), heading);
    m_rescan->setBordered(true);
    // One button does both jobs. It asks the store at the click, and showHeading makes the same
    // choice for its symbol and name, so the two must change together.
    connect(m_rescan, &QAbstractButton::clicked, this, [this] {
        if (m_store.scanning())
            m_store.stopScan();
        else
            m_store.rescan();
    });
    row->addWidget(m_rescan, 0, Qt::AlignTop);
    return heading;
}

QWidget* CatalogPane::buildSearch() {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_search = new SearchField();
    column->addWidget(padded(m_search, QMargins(26, 0, 26, 0), holder));
    connect(m_search, &SearchField::queryEdited, this, [this](const QString& text) { m_store.setQuery(text); });
    connect(m_search, &SearchField::clearRequested, this, [this] { m_store.setQuery(QString()); });

    // The scope row holds its own top margin, so hiding it while the query is empty also removes
    // the gap below the field.
    m_scope = new QWidget(holder);
    auto* scope = new QHBoxLayout(m_scope);
    scope->setContentsMargins(28, 11, 28, 0);
    scope->setSpacing(6);
    const QFont small = Theme::font(10);
    auto* scopeLabel = Labels::muted(u"搜索范围"_s, 10, m_scope);
    scope->addWidget(scopeLabel);
    m_everywhere = new PlainButton(u"全部命令"_s, small, Theme::accentInk(), m_scope);
    scope->addWidget(m_everywhere);
    scope->addWidget(Labels::muted(u"/"_s, 10, m_scope));
    m_here = new PlainButton(u"当前分类或分组"_s, small, Theme::muted(), m_scope);
    scope->addWidget(m_here);
    scope->addStretch(1);
    column->addWidget(m_scope);
    // A click on the scope leaves the keyboard in the search field; Tab still reaches both.
    m_everywhere->setFocusPolicy(Qt::TabFocus);
    m_here->setFocusPolicy(Qt::TabFocus);
    // The click only tells the store; the colours change when searchEverywhereChanged leads back
    // to showSearch.
    connect(m_everywhere, &QAbstractButton::clicked, this, [this] { m_store.setSearchEverywhere(true); });
    connect(m_here, &QAbstractButton::clicked, this, [this] { m_store.setSearchEverywhere(false); });
    return holder;
}

QWidget* CatalogPane::buildFilters() {
    auto* filters = new QWidget(this);
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(8);
    m_count = Labels::muted({}, 11, filters);
    m_count->setAccessibleName(u"命令数量"_s);
    row->addWidget(m_count);
    m_filtering = new Spinner(Spinner::Size::small, filters);
    row->addWidget(m_filtering);
    row->addStretch(1);

    m_source = new GrovePicker(u"来源"_s, filters);
    row->addWidget(m_source);
    connect(m_source, &GrovePicker::picked, this, [this](const QVariant& value) { m_store.setSource(value.toString()); });

    m_order = new GrovePicker(u"排序"_s, filters);
    QList<GroveChoice> orders;
    // The orders are fixed, so they are filled in once, unlike the sources. Each choice carries
    // its raw value, which the handler below turns back into an order; a value that matches none
    // is ignored.
    for (const CatalogOrder order : CatalogOrders::allCases)
        orders.append({rawValue(order), title(order), {}});
    m_order->setChoices(orders);
    row->addWidget(m_order);
    connect(m_order, &GrovePicker::picked, this, [this](const QVariant& value) {
        if (const std::optional<CatalogOrder> order = CatalogOrders::fromRawValue(value.toString()))
            m_store.setOrder(*order);
    });
    return filters;
}

QWidget* CatalogPane::buildFooter() {
    auto* footer = new QWidget(this);
    // The fixed height keeps the list from shifting when the spinner appears or goes.
    footer->setFixedHeight(36);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(26, 0, 26, 0);
    row->setSpacing(8);
    m_scanSpinner = new Spinner(Spinner::Size::small, footer);
    row->addWidget(m_scanSpinner);
    m_status = new ElidedLabel({}, footer);
    m_status->setFont(Theme::font(10));
    Theme::setForeground(m_status, Theme::muted());
    m_status->setAccessibleName(u"扫描状态"_s);
    row->addWidget(m_status, 1);
    QLabel* readOnly = Labels::muted(u"只读扫描"_s, 10, footer);
    readOnly->setAccessibleName(readOnly->text());
    row->addWidget(readOnly);
    return footer;
}

void CatalogPane::focusSearch() {
    // With the shortcut reason a QLineEdit selects its text if nothing is selected yet, so typing
    // replaces the old query.
    m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
}

void CatalogPane::showHeading() {
    // Any character counts as searching, even a lone space. With the query "git" the title is the
    // search one; the subtitle changes as well only when the search covers everything, otherwise
    // it still describes the current navigation.
    const bool searching = !m_store.query().isEmpty();
    m_title->setText(searching ? u"搜索结果"_s : m_store.title());
    m_subtitle->setText(searching && m_store.searchEverywhere() ? u"在全部命令中查找，跨分类与分组。"_s
                                                                : subtitleOf(m_store.navigation().kind()));

    const bool scanning = m_store.scanning();
    m_rescan->setSymbol(scanning ? u"stop"_s : u"arrow.clockwise"_s);
    m_rescan->setAccessibleName(scanning ? u"停止扫描"_s : u"重新扫描"_s);
#ifdef Q_OS_MACOS
    m_rescan->setToolTip(scanning ? u"停止扫描"_s : u"重新扫描 ⌘R"_s);
#else
    m_rescan->setToolTip(scanning ? u"停止扫描"_s : u"重新扫描 Ctrl R"_s);
#endif
}

void CatalogPane::showSearch() {
    const bool searching = !m_store.query().isEmpty();
    // The field is written from the store, so a query changed elsewhere, or cleared through
    // clearRequested, shows up here too.
    m_search->showQuery(m_store.query());
    m_scope->setVisible(searching);
    const bool everywhere = m_store.searchEverywhere();
    m_everywhere->setColor(everywhere ? Theme::accentInk() : Theme::muted());
    m_here->setColor(everywhere ? Theme::muted() : Theme::accentInk());
}

void CatalogPane::showFilters() {
    // The count is the store's matched count, not the number of rows handed over, and is grouped
    // by locale: 1234 reads "1,234" in an English one.
    m_count->setText(QLocale().toString(static_cast<qlonglong>(m_store.matchedCount())) + u" 个命令"_s);
    m_filtering->setVisible(m_store.filtering());

    // The entry for all sources comes first and uses the same string as value and label.
    QList<GroveChoice> sources{{GroveStore::allSources, GroveStore::allSources, {}}};
    for (const QString& source : m_store.sourceValues())
        sources.append({source, source, {}});
    const QList<GroveChoice>& shown = m_source->choices();
    // This function runs on many signals, also when only the spinner changes, so the choices are
    // replaced only if they differ. Order and length count: a list with one source more, or with
    // two swapped, is not the same.
    const bool same = std::equal(sources.cbegin(), sources.cend(), shown.cbegin(), shown.cend(),
                                 [](const GroveChoice& a, const GroveChoice& b) { return a.value == b.value; });
    if (!same)
        m_source->setChoices(sources);
    // Set after the choices, so that a source that has just appeared is already among them.
    m_source->setSelection(m_store.source());
    m_order->setSelection(rawValue(m_store.order()));
}

void CatalogPane::showList() {
    const QList<CommandRecord>& results = m_store.results();
    // Done before a page is chosen and also with no results, so the hidden table does not keep the
    // rows of an earlier query.
    m_table->setRows(results, m_store.library(), m_store.matchedCount());
    // While the cache is read the list stays blank: nothing is known yet to explain.
    if (!results.isEmpty() || m_store.startingUp()) {
        m_list->setCurrentWidget(m_tablePage);
        return;
    }
    // Made when first needed: a window that opens on its list never shows it.
    if (!m_empty) {
        m_empty = new CatalogEmptyState(m_store, m_list);
        m_list->addWidget(m_empty);
    }
    // Refreshed before it is switched to, so the page appears with the present reason rather than
    // the one from its last showing.
    m_empty->refresh();
    m_list->setCurrentWidget(m_empty);
}

void CatalogPane::showFooter() {
    const bool scanning = m_store.scanning();
    m_scanSpinner->setVisible(scanning);
    // While a scan runs its progress takes the place of the last result, which returns when
    // scanningChanged calls this again.
    if (scanning) {
        m_status->setText(m_store.progress());
        return;
    }
    const std::optional<ScanResult>& scan = m_store.scan();
    // No scan result is held yet, so there are no figures to show.
    if (!scan) {
        m_status->setText(u"等待建立本地索引"_s);
        return;
    }
    const QString time = QLocale().toString(scan->scannedAt.toLocalTime().time(), QLocale::ShortFormat);
    // For example, 12 directories in 1.234 seconds, finished at 14:05, give "12 个目录 · 耗时 1.23 秒 ·
    // 14:05 更新" where the locale writes times that way. The seconds keep a decimal point in every
    // locale, and the time is local and without a date.
    const QString text = QString::number(scan->directoryCount) + u" 个目录 · 耗时 "_s +
                         QString::asprintf("%.2f", scan->elapsed) + u" 秒 · "_s + time + u" 更新"_s;
    // A single warning is enough to mark the scan as incomplete; the figures still follow.
    m_status->setText(scan->warnings.isEmpty() ? text : u"扫描范围未完整 · "_s + text);
}
