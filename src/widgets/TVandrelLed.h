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

    int Interval() const { return m_interval; }
    QColor LedOnColor() const { return m_ledOnColor; }
    QColor LedOffColor() const { return m_ledOffColor; }
    bool Blink() const { return m_blink; }
    bool LedOn() const { return m_ledOn; }
    TLedStyle LedStyle() const { return m_ledStyle; }
    int PenWidth() const { return m_penWidth; }
    QColor PenColor() const { return m_penColor; }

    // The colour the lamp is filled with right now (alternates while blinking).
    QColor ShownColor() const { return m_shownColor; }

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

    int m_interval = 500;
    QColor m_ledOnColor{0, 255, 0};
    QColor m_ledOffColor{255, 0, 0};
    bool m_blink = false;
    bool m_ledOn = false;
    TLedStyle m_ledStyle = TLedStyle::Ellipse;
    int m_penWidth = 1;
    QColor m_penColor{0, 0, 0};
    // Red until the first LedOn write or blink tick, whatever LedOffColor says.
    QColor m_shownColor{255, 0, 0};
    QTimer* m_blinkTimer;
};
