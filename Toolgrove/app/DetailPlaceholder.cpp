/*
 * Shows an icon above two centred lines of text. The constructor and the early icon preparation
 * share one helper, so both ask for the same symbol, size and colour.
 */
#include "app/DetailPlaceholder.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QPixmap placeholderIcon(qreal ratio) {
    return Icons::pixmap(u"text.magnifyingglass"_s, 34, Theme::muted(), ratio);
}

} // namespace

void DetailPlaceholder::prepareIcons(qreal devicePixelRatio) {
    // Called only for its effect on the icon cache; the pixmap it returns is dropped.
    placeholderIcon(devicePixelRatio);
}

DetailPlaceholder::DetailPlaceholder(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // vertically centred.
    layout->addStretch(1);

    auto* icon = new QLabel(this);
    icon->setPixmap(placeholderIcon(devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto* title = new QLabel(u"选择一个命令"_s, this);
    title->setFont(Theme::title3());
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* hint = new QLabel(u"在这里查看用途、路径和分组。"_s, this);
    hint->setFont(Theme::callout());
    hint->setAlignment(Qt::AlignCenter);
    Theme::setForeground(hint, Theme::muted());
    layout->addWidget(hint);
    layout->addStretch(1);
}
