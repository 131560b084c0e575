#include "widgets/TVandrelLed.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

TVandrelLed::TVandrelLed(QWidget* parent) : QWidget(parent), m_blinkTimer(new QTimer(this)) {
    resize(10, 10);
    m_blinkTimer->setObjectName(QStringLiteral("BlinkTimer"));
    connect(m_blinkTimer, &QTimer::timeout, this, &TVandrelLed::BlinkTick);
}

void TVandrelLed::SetInterval(int value) {
    m_interval = value;
    if (m_blink) {
        StartBlinkTimer();
    }
}

void TVandrelLed::SetLedOnColor(const QColor& value) {
    // Stored only: the lamp takes the new colour with the next LedOn write or tick.
    m_ledOnColor = value;
}

void TVandrelLed::SetLedOffColor(const QColor& value) {
    m_ledOffColor = value;
}

void TVandrelLed::SetBlink(bool value) {
    if (value) {
        StartBlinkTimer();
        m_blink = true;
    } else {
        m_blinkTimer->stop();
        m_blink = false;
        // A blink stopped in its off phase must show the steady colour again.
        SetLedOn(m_ledOn);
    }
}

void TVandrelLed::SetLedOn(bool value) {
    m_ledOn = value;
    m_shownColor = value ? m_ledOnColor : m_ledOffColor;
    update();
}

void TVandrelLed::SetLedStyle(TLedStyle value) {
    if (value != m_ledStyle) {
        m_ledStyle = value;
        repaint();
    }
}

void TVandrelLed::SetPenWidth(int value) {
    if (value != m_penWidth) {
        m_penWidth = value;
        repaint();
    }
}

void TVandrelLed::SetPenColor(const QColor& value) {
    if (value != m_penColor) {
        m_penColor = value;
        repaint();
    }
}

void TVandrelLed::StartBlinkTimer() {
    // QTimer refuses negative periods and spins on 0; a 1 ms floor keeps the lamp
    // blinking as asked instead of silently freezing or burning the event loop.
    m_blinkTimer->start(std::max(m_interval, 1));
}

void TVandrelLed::BlinkTick() {
    // A lamp that is off stays in its off colour even with Blink set.
    if (!m_ledOn) {
        return;
    }
    m_shownColor = (m_shownColor == m_ledOnColor) ? m_ledOffColor : m_ledOnColor;
    update();
}

void TVandrelLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A negative width has no meaning for a pen; treat it like 0, the thin outline.
    const int penWidth = std::max(m_penWidth, 0);
    QPen pen(m_penColor, penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(m_shownColor);
    // The outline is centred on the figure's edge; insetting by half the pen keeps
    // a wide outline inside the control. The figure covers the pixels from Inset
    // up to, but not including, Width - Inset, so its last pixel is one less.
    const int inset = penWidth / 2;
    const QRect figure(inset, inset, width() - 2 * inset - 1, height() - 2 * inset - 1);
    if (m_ledStyle == TLedStyle::Ellipse) {
        painter.drawEllipse(figure);
    } else {
        painter.drawRect(figure);
    }
}
