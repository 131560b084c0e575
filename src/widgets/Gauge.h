// A round dial with a needle, drawn by QPainter: a scale from 0 to Scale over
// an arc, coloured bands at its ends, main and sub ticks with numbers, a
// caption and a centre cap. The dashboard's four gauges are made of it.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

class TGauge : public QWidget {
    Q_OBJECT
  public:
    explicit TGauge(QWidget* parent = nullptr);

    // The scale runs from Minimum (0 unless a quantity goes below it) to
    // Scale; bands: Minimum to IndMinimum, IndMaximum to Scale.
    double Minimum = 0;
    double Scale = 100;
    double IndMinimum = 0;
    double IndMaximum = 100;
    int MainTicks = 4;  // intervals between the numbered ticks
    int SubTicks = 5;   // intervals between two main ticks
    double ArcDegrees = 270;
    QColor MinColor = Qt::green;
    QColor MidColor = Qt::yellow;
    QColor MaxColor = Qt::red;
    bool ShowMinBand = false;
    bool ShowMidBand = false;
    bool ShowMaxBand = false;
    QString Caption;
    // >= 0: the caption's line ends at this y, so that it stands clear of
    // something placed on the dial under it (a read-out); otherwise it sits
    // a fixed part of the radius below (or, on a flat dial, above) the centre.
    double CaptionBottom = -1;
    bool BoldText = false;
    int TextPixels = 13;
    int Margin = 5;
    int MainTickLength = 15;
    int SubTickLength = 8;
    int CenterRadius = 8;
    int HubRadius = 3;
    QColor FaceColor = Qt::black;
    QColor TickColor = Qt::white;
    QColor NeedleColor = Qt::red;
    QColor CenterColor = Qt::red;
    QColor HubColor = Qt::blue;
    int NeedleWidth = 2;

    double Position() const { return position_; }
    // Any value is taken; the needle is drawn at the end of the scale for one beyond it.
    void SetPosition(double value);

    // The geometry the drawing uses, for tests and for a caller that places things on the dial.
    QPointF Center() const;
    double Radius() const;
    // The angle in degrees (counter-clockwise from 3 o'clock) at which value sits.
    double AngleOf(double value) const;
    // The point at value on the circle of radius r around the centre.
    QPointF PointAt(double value, double r) const;
    // Where the bands are drawn: between these two radii.
    double BandOuterRadius() const;
    double BandInnerRadius() const;
    // Where the caption is drawn.
    QRectF CaptionRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The font of the numbers and the caption.
    QFont TextFont() const;
    void DrawBand(class QPainter& p, double from, double to, const QColor& color) const;
    double position_ = 0;
};
