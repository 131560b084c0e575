#include "pages/DtcListDelegate.h"

#include <QListWidget>
#include <QPainter>
#include <QPixmap>

TDtcListDelegate::TDtcListDelegate(const QPixmap& cross, QObject* parent)
    : QStyledItemDelegate(parent), cross_(cross) {}

void TDtcListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, selected ? option.palette.highlight() : option.palette.base());
    int x = kDefaultTextX;
    if (!cross_.isNull()) {
        painter->drawPixmap(rect.left() + kPictureX, rect.top() + kPictureY, cross_);
        x = cross_.width() + 6;
    }
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    const QRect textRect(rect.left() + x, rect.top() + 3, rect.width() - x, rect.height() - 3);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize TDtcListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
}

void SetUpDtcList(QListWidget* list, const QPixmap& cross) {
    list->setItemDelegate(new TDtcListDelegate(cross, list));
    list->setUniformItemSizes(true);
    list->setSortingEnabled(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
}
