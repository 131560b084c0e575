#include "widgets/TVandrelLed.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

TVandrelLed::TVandrelLed(QWidget* parent) : QWidget(parent), blinkTimer_(new QTimer(this)) {
    resize(10, 10);
    blinkTimer_->setObjectName(QStringLiteral("BlinkTimer"));
    connect(blinkTimer_, &QTimer::timeout, this, &TVandrelLed::BlinkTick);
}

void TVandrelLed::SetInterval(int value) {
    interval_ = value;
    if (blink_) {
        StartBlinkTimer();
    }
}

void TVandrelLed::SetLedOnColor(const QColor& value) {
    // Stored only: the lamp takes the new colour with the next LedOn write or tick.
    ledOnColor_ = value;
}

void TVandrelLed::SetLedOffColor(const QColor& value) {
    ledOffColor_ = value;
}

void TVandrelLed::SetBlink(bool value) {
    if (value) {
        StartBlinkTimer();
        blink_ = true;
    } else {
        blinkTimer_->stop();
        blink_ = false;
        // A blink stopped in its off phase must show the steady colour again.
        SetLedOn(ledOn_);
    }
}

void TVandrelLed::SetLedOn(bool value) {
    ledOn_ = value;
    shownColor_ = value ? ledOnColor_ : ledOffColor_;
    update();
}

void TVandrelLed::SetLedStyle(TLedStyle value) {
    if (value != ledStyle_) {
        ledStyle_ = value;
        repaint();
    }
}

void TVandrelLed::SetPenWidth(int value) {
    if (value != penWidth_) {
        penWidth_ = value;
        repaint();
    }
}

void TVandrelLed::SetPenColor(const QColor& value) {
    if (value != penColor_) {
        penColor_ = value;
        repaint();
    }
}

void TVandrelLed::StartBlinkTimer() {
    // QTimer refuses negative periods and spins on 0; a 1 ms floor keeps the lamp
    // blinking as asked instead of silently freezing or burning the event loop.
    blinkTimer_->start(std::max(interval_, 1));
}

void TVandrelLed::BlinkTick() {
    // A lamp that is off stays in its off colour even with Blink set.
    if (!ledOn_) {
        return;
    }
    shownColor_ = (shownColor_ == ledOnColor_) ? ledOffColor_ : ledOnColor_;
    update();
}

void TVandrelLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A negative width has no meaning for a pen; treat it like 0, the thin outline.
    const int penWidth = std::max(penWidth_, 0);
    QPen pen(penColor_, penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(shownColor_);
    // The outline is centred on the figure's edge; insetting by half the pen keeps
    // a wide outline inside the control. The figure covers the pixels from Inset
    // up to, but not including, Width - Inset, so its last pixel is one less.
    const int inset = penWidth / 2;
    const QRect figure(inset, inset, width() - 2 * inset - 1, height() - 2 * inset - 1);
    if (ledStyle_ == TLedStyle::Ellipse) {
        painter.drawEllipse(figure);
    } else {
        painter.drawRect(figure);
    }
}
