#include "pages/HeadingBar.h"

#include <QLabel>

QLabel* MakeHeadingBar(const QString& caption, bool bold, QWidget* parent) {
    auto* bar = new QLabel(caption, parent);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, QColor(QLatin1String(kHeadingBarColour)));
    pal.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(pal);
    QFont font = bar->font();
    font.setBold(bold);
    bar->setFont(font);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setFixedHeight(bar->fontMetrics().height() + 4);
    // A bar never widens the page for its caption: the caption is cut instead.
    bar->setMinimumWidth(1);
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return bar;
}
