#include "shell/LogListBox.h"

#include <QPainter>

#include "link/LogList.h"
#include "pages/PageBitmaps.h"

TLogListDelegate::TLogListDelegate(const TBitmapSet& pictures, QObject* parent)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

void TLogListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, selected ? option.palette.highlight() : option.palette.base());
    int x = 2;
    const QPixmap* picture = pictures_.ByName(index.data(TLogList::PictureRole).toString());
    if (picture != nullptr && !picture->isNull()) {
        painter->drawPixmap(rect.left() + 3, rect.top() + 3, *picture);
        x = picture->width() + 6;
    }
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    // The text's top sits 3 pixels below the item's top, as the picture does.
    const QRect textRect(rect.left() + x, rect.top() + 3, rect.width() - x, rect.height() - 3);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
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
