#include "shell/LogListBox.h"

#include <QPainter>

#include "link/LogList.h"
#include "pages/PageBitmaps.h"
#include "widgets/PictureItem.h"

TLogListDelegate::TLogListDelegate(const TBitmapSet& pictures, QObject* parent)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

void TLogListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    PaintPictureItem(*painter, option, index.data(Qt::DisplayRole).toString(),
                     pictures_.ByName(index.data(TLogList::PictureRole).toString()), 2);
}

QSize TLogListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
}

TLogListBox::TLogListBox(TLogList* items, const TBitmapSet& pictures, QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("LogListBox"));
    setModel(items);
    setItemDelegate(new TLogListDelegate(pictures, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(240, 240, 240));
    setPalette(pal);
}

void TLogListBox::RepaintNow() {
    doItemsLayout();
    viewport()->repaint();
}
