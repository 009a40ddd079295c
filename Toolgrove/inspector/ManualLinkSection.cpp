/*
 * Shows either a link to the manual or a line saying there is none. Both are built once, and
 * showCommand switches between them by whether the command has a manualPath. A click only emits
 * manualRequested, which leaves the opening to the receiver.
 */
#include "inspector/ManualLinkSection.h"

#include "inspector/TextBlock.h"
#include "theme/Theme.h"
#include "widgets/PlainButton.h"

#include <QBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int linkSpacing = 26;
constexpr int missingSpacing = 24;
constexpr int missingLineSpacing = 4;

} // namespace

ManualLinkSection::ManualLinkSection(QWidget* parent) : InspectorSection(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_button = new PlainButton(u"阅读完整本地手册"_s, Theme::font(11), Theme::accentInk(), this);
    m_button->setSymbol(u"arrow.up.right"_s, 11);
    m_button->setPadding(QMargins(0, 2, 2, 2));
    // Each alternative carries its own gap inside its holder. Hiding one removes its gap too, so
    // the section starts with 26 pixels above the link or 24 above the text, not with the sum of
    // both.
    m_link = withSpaceAbove(m_button, linkSpacing, this);
    stack->addWidget(m_link, 0, Qt::AlignLeft);
    connect(m_button, &QAbstractButton::clicked, this, &ManualLinkSection::manualRequested);

    auto* missing = new TextBlock(Theme::font(10), Theme::muted(), this);
    missing->setLineSpacing(missingLineSpacing);
    missing->setText(u"本机未找到此命令的手册；可补充自己的用途说明。"_s);
    missing->setAccessibleName(missing->text());
    m_missing = withSpaceAbove(missing, missingSpacing, this);
    stack->addWidget(m_missing);
}

void ManualLinkSection::showCommand(const CommandRecord& command, const LibraryState&) {
    m_link->setVisible(command.manualPath.has_value());
    m_missing->setVisible(!command.manualPath.has_value());
}

QList<QWidget*> ManualLinkSection::focusChain() const {
    return {m_button};
}
