// A paint device that keeps what is drawn on it (texts with their fonts,
// lines with their pens, filled rectangles) instead of pixels, at 10 dots per
// millimetre on an A4 page.
#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

struct TRecordedText {
    QString text;
    QFont font;
    QPointF baseline;  // device dots
};

struct TRecordedLine {
    QLineF line;
    double penWidth;
    QColor colour;
};

struct TRecordedRect {
    QRectF rect;
    QColor fill;
};

// What was drawn, in the order it was drawn.
struct TRecordedOp {
    enum Kind { Text, Line, Rect } kind;
    int index;  // into the list of its kind
};

class TPaintRecorder : public QPaintDevice {
  public:
    static constexpr double kDotsPerMm = 10.0;

    TPaintRecorder();
    ~TPaintRecorder() override;

    QPaintEngine* paintEngine() const override;

    QList<TRecordedText> texts;
    QList<TRecordedLine> lines;
    QList<TRecordedRect> rects;
    QList<TRecordedOp> order;

  protected:
    int metric(PaintDeviceMetric metric) const override;

  private:
    std::unique_ptr<QPaintEngine> engine_;
};
