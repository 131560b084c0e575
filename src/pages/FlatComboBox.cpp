/*
 * Paints the closed box without the style's frame: background, border, arrow, then the current
 * text, shortened with an ellipsis when too long.
 */
#include "pages/FlatComboBox.h"

#include <QPainter>
#include <QStyleOption>

namespace {

constexpr int kArrowWidth = 14;
const QColor kBorderColour(0xA0, 0xA0, 0xA0);

}  // namespace

TFlatComboBox::TFlatComboBox(const QColor& background, QWidget* parent)
    : QComboBox(parent), background_(background) {}

void TFlatComboBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = rect();
    painter.fillRect(box, background_);
    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : kBorderColour);
    // A one-pixel pen draws one pixel beyond the rectangle's size, hence the -1.
    painter.drawRect(box.adjusted(0, 0, -1, -1));

    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(box.right() - kArrowWidth, box.top() + 1, kArrowWidth - 2, box.height() - 2);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);

    // Keeps the text clear of the arrow: in a box 100 wide it covers x 4 to 83, and the arrow
    // starts at 85.
    const QRect textRect = box.adjusted(4, 1, -kArrowWidth - 2, -1);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));
}
