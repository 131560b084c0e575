#include "widgets/PictureItem.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>

void PaintPictureItem(QPainter& painter, const QStyleOptionViewItem& option, const QString& text,
                      const QPixmap* picture, int textXWithout) {
    constexpr int kInset = 3;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect rect = option.rect;
    painter.save();
    painter.fillRect(rect, selected ? option.palette.highlight() : option.palette.base());
    int x = textXWithout;
    if (picture != nullptr && !picture->isNull()) {
        painter.drawPixmap(rect.left() + kInset, rect.top() + kInset, *picture);
        x = picture->width() + 2 * kInset;
    }
    painter.setPen(selected ? option.palette.color(QPalette::HighlightedText)
                            : option.palette.color(QPalette::Text));
    painter.setFont(option.font);
    const QRect textRect(rect.left() + x, rect.top() + kInset, rect.width() - x, rect.height() - kInset);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}
