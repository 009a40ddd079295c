/*
 * Shows up to two lines about a command, the day it was first seen and how often it was used
 * lately. The constructor builds both rows once with empty labels; showCommand() then asks the
 * store by command name, fills in what it finds and hides the rest.
 */
#include "inspector/ActivitySection.h"

#include "store/GroveStore.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "widgets/Labels.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int topSpacing = 16;
constexpr int rowSpacing = 6;
constexpr int iconGap = 5;
constexpr int iconSize = 11;

// Moves the label into the new holder, so hiding the holder hides icon and text together.
QWidget* row(const QString& symbol, QLabel* text, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(iconGap);
    auto* icon = new QLabel(holder);
    icon->setPixmap(Icons::pixmap(symbol, iconSize, Theme::accentInk(), holder->devicePixelRatioF()));
    line->addWidget(icon);
    text->setParent(holder);
    line->addWidget(text);
    line->addStretch(1);
    return holder;
}

QString dayText(const QDateTime& when) {
    // Converted first, because the local day can differ from the stored one near midnight. 5 March
    // 2024 gives 2024年3月5日, without leading zeros.
    const QDate day = when.toLocalTime().date();
    return u"%1年%2月%3日"_s.arg(day.year()).arg(day.month()).arg(day.day());
}

} // namespace

ActivitySection::ActivitySection(GroveStore& store, QWidget* parent) : InspectorSection(parent), m_store(store) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, topSpacing, 0, 0);
    stack->setSpacing(rowSpacing);

    m_firstSeen = Labels::make({}, Theme::font(11), Theme::accentInk(), this);
    m_firstSeen->setAccessibleName(u"首次发现"_s);
    m_newRow = row(u"sparkles"_s, m_firstSeen, this);
    stack->addWidget(m_newRow);

    m_usage = Labels::make({}, Theme::font(11), Theme::ink(), this);
    m_usage->setAccessibleName(u"使用次数"_s);
    m_usageRow = row(u"chart.line.uptrend.xyaxis"_s, m_usage, this);
    stack->addWidget(m_usageRow);
}

void ActivitySection::showCommand(const CommandRecord& command, const LibraryState&) {
    const std::optional<QDateTime> firstSeen = m_store.firstSeen(command.name);
    // Without a date the label keeps the previous command's text, so the row must be hidden below.
    if (firstSeen)
        m_firstSeen->setText(u"新 · %1首次发现"_s.arg(dayText(*firstSeen)));
    m_newRow->setVisible(firstSeen.has_value());

    const qint64 count = m_store.usageCount(command.name);
    if (count > 0)
        m_usage->setText(u"常用 · 最近 %1 次"_s.arg(count));
    m_usageRow->setVisible(count > 0);
    // Hides the whole section, with its top margin, when both rows are empty.
    setVisible(firstSeen || count > 0);
}
