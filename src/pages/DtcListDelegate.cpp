#include "pages/DtcListDelegate.h"

#include <QListWidget>
#include <QPainter>
#include <QPixmap>

#include "widgets/PictureItem.h"

TDtcListDelegate::TDtcListDelegate(const QPixmap& cross, QObject* parent)
    : QStyledItemDelegate(parent), cross_(cross) {}

void TDtcListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    PaintPictureItem(*painter, option, index.data(Qt::DisplayRole).toString(), &cross_, kDefaultTextX);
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
