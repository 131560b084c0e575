// The status lamp of the status bar: a filled rectangle or ellipse in an "on" or
// an "off" colour that can blink while it is on.
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

class TVandrelLed : public QWidget {
    Q_OBJECT
  public:
    enum class TLedStyle { Rectangle, Ellipse };
    Q_ENUM(TLedStyle)

    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(QColor LedOnColor READ LedOnColor WRITE SetLedOnColor)
    Q_PROPERTY(QColor LedOffColor READ LedOffColor WRITE SetLedOffColor)
    Q_PROPERTY(bool Blink READ Blink WRITE SetBlink)
    Q_PROPERTY(bool LedOn READ LedOn WRITE SetLedOn)
    Q_PROPERTY(TLedStyle LedStyle READ LedStyle WRITE SetLedStyle)
    Q_PROPERTY(int PenWidth READ PenWidth WRITE SetPenWidth)
    Q_PROPERTY(QColor PenColor READ PenColor WRITE SetPenColor)

    explicit TVandrelLed(QWidget* parent = nullptr);

    int Interval() const { return interval_; }
    QColor LedOnColor() const { return ledOnColor_; }
    QColor LedOffColor() const { return ledOffColor_; }
    bool Blink() const { return blink_; }
    bool LedOn() const { return ledOn_; }
    TLedStyle LedStyle() const { return ledStyle_; }
    int PenWidth() const { return penWidth_; }
    QColor PenColor() const { return penColor_; }

    // The colour the lamp is filled with right now (alternates while blinking).
    QColor ShownColor() const { return shownColor_; }

    void SetInterval(int value);
    void SetLedOnColor(const QColor& value);
    void SetLedOffColor(const QColor& value);
    void SetBlink(bool value);
    void SetLedOn(bool value);
    void SetLedStyle(TLedStyle value);
    void SetPenWidth(int value);
    void SetPenColor(const QColor& value);

    QSize sizeHint() const override { return {10, 10}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void BlinkTick();
    void StartBlinkTimer();

    int interval_ = 500;
    QColor ledOnColor_{0, 255, 0};
    QColor ledOffColor_{255, 0, 0};
    bool blink_ = false;
    bool ledOn_ = false;
    TLedStyle ledStyle_ = TLedStyle::Ellipse;
    int penWidth_ = 1;
    QColor penColor_{0, 0, 0};
    // Red until the first LedOn write or blink tick, whatever LedOffColor says.
    QColor shownColor_{255, 0, 0};
    QTimer* blinkTimer_;
};
