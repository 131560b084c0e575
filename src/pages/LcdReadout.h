// An LCD-style read-out: a QLCDNumber whose digit cells stand out from its
// background, framed by a thin bevel, and which remembers the text it shows.
#pragma once

#include <QColor>
#include <QLCDNumber>
#include <QString>

class TLcdReadout : public QLCDNumber {
    Q_OBJECT
  public:
    TLcdReadout(int digits, QWidget* parent = nullptr);

    QColor BackColor{0xBA, 0xBA, 0x74};
    QColor DigitBackColor{0xA3, 0xA3, 0x52};
    QColor BevelColor = Qt::black;

    void SetText(const QString& text);
    QString Text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};
