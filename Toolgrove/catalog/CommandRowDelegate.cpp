#include "catalog/CommandRowDelegate.h"

#include "catalog/CommandListModel.h"
#include "theme/Theme.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

void CommandRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    painter->fillRect(r, option.state & QStyle::State_Selected ? Theme::selectionPaper() : Theme::paper());
    painter->setPen(Theme::rule());
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    const bool favorite = index.data(CommandListModel::FavoriteRole).toBool();
    painter->setPen(favorite ? Theme::accentInk() : Theme::rule());
    painter->drawText(QRect(r.left() + 8, r.top(), 20, r.height()), Qt::AlignCenter, favorite ? u"★"_s : u"☆"_s);

    const int textLeft = r.left() + 34;
    const int sideWidth = 150;
    const QRect nameRect(textLeft, r.top() + 5, r.width() - textLeft - sideWidth, r.height() / 2 - 3);
    const QRect purposeRect(textLeft, r.top() + r.height() / 2, r.width() - textLeft - sideWidth, r.height() / 2 - 5);
    QFont nameFont = option.font;
    nameFont.setBold(true);
    painter->setFont(nameFont);
    painter->setPen(Theme::ink());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(CommandListModel::NameRole).toString(),
                                                        Qt::ElideRight, nameRect.width()));
    painter->setFont(option.font);
    painter->setPen(Theme::muted());
    painter->drawText(purposeRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(CommandListModel::PurposeRole).toString(),
                                                        Qt::ElideRight, purposeRect.width()));

    const QRect side(r.right() - sideWidth, r.top() + 5, sideWidth - 10, r.height() - 10);
    painter->drawText(side, Qt::AlignRight | Qt::AlignTop, index.data(CommandListModel::CategoryTitleRole).toString());
    painter->drawText(side, Qt::AlignRight | Qt::AlignBottom, index.data(CommandListModel::SourceRole).toString());
    painter->restore();
}

QSize CommandRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {200, rowHeight};
}
