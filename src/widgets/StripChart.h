// A strip chart of up to four values over the last minutes, drawn by
// QPainter: the first and third series on axes at the left, the second and
// fourth at the right, each in its own colour and scaled to what it shows,
// under a time axis that ends at the latest sample. A value that could not be
// read leaves a gap in its line.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <array>
#include <deque>
#include <optional>

class TStripChart : public QWidget {
    Q_OBJECT
  public:
    explicit TStripChart(QWidget* parent = nullptr);

    // How far back the time axis reaches.
    int SpanSeconds = 120;

    static constexpr int kSeries = 4;
    // Names series 0 to 3 and its unit ("Engine RPM", "rpm") and forgets its
    // samples; an empty name leaves the series out.
    void SetSeries(int series, const QString& name, const QString& unit);
    // A sample taken at timeMs (a steady clock's milliseconds, rising);
    // no value: a gap. Samples older than the span are dropped.
    void AddSample(int series, qint64 timeMs, std::optional<double> value);

    QString SeriesName(int series) const { return series_.at(Index(series)).name; }
    QString SeriesUnit(int series) const { return series_.at(Index(series)).unit; }
    // The samples held, gaps included, and the latest value.
    int SampleCount(int series) const { return static_cast<int>(series_.at(Index(series)).samples.size()); }
    std::optional<double> LastValue(int series) const;
    // The value range the axis of a series shows, rounded out to whole ticks.
    struct TRange {
        double low = 0;
        double high = 1;
        double step = 1;
    };
    TRange AxisRange(int series) const;

    QSize sizeHint() const override { return {520, 200}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct TSample {
        qint64 timeMs;
        std::optional<double> value;
    };
    struct TSeries {
        QString name;
        QString unit;
        QColor color;
        std::deque<TSample> samples;
    };
    static std::size_t Index(int series) {
        return static_cast<std::size_t>(std::clamp(series, 0, kSeries - 1));
    }
    qint64 LatestTime() const;

    std::array<TSeries, kSeries> series_;
};
