/*
 * Turns painter calls into lists that a test can read. QPainter gets the engine from the device,
 * passes it state changes and drawing calls, and the engine appends the results to the device's
 * public lists. Each entry also goes into the common order list, which keeps the sequence across
 * the kinds.
 */
#include "PaintRecorder.h"

#include <QPaintEngine>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kWidthMm = 210;
constexpr int kHeightMm = 297;

// Claims all features so that the painter emulates nothing; coordinates arrive untransformed and
// each drawing call maps them itself.
class TRecordingEngine : public QPaintEngine {
  public:
    explicit TRecordingEngine(TPaintRecorder* device) : QPaintEngine(AllFeatures), device_(device) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Only the parts flagged as dirty are copied; the others keep their values for later drawing
    // calls.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        // Has to come before the append below: the size of the list now is the index of the text
        // about to be added.
        device_->order.append({TRecordedOp::Text, int(device_->texts.size())});
        device_->texts.append({item.text(), item.font(), transform_.map(p)});
    }

    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            device_->order.append({TRecordedOp::Line, int(device_->lines.size())});
            // The end points are mapped to device dots, but the pen width is kept as it was set,
            // without the transform.
            device_->lines.append({transform_.map(lines[i]), pen_.widthF(), pen_.color()});
        }
    }

    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            device_->order.append({TRecordedOp::Rect, int(device_->rects.size())});
            device_->rects.append({transform_.mapRect(rects[i]), brush_.color()});
        }
    }

    // Pixmaps and polygons are dropped and leave no entry in order.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

  private:
    TPaintRecorder* device_;
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
};

}  // namespace

TPaintRecorder::TPaintRecorder() : engine_(std::make_unique<TRecordingEngine>(this)) {}

TPaintRecorder::~TPaintRecorder() = default;

QPaintEngine* TPaintRecorder::paintEngine() const {
    return engine_.get();
}

int TPaintRecorder::metric(PaintDeviceMetric m) const {
    // 10 dots per millimetre times 25.4 gives 254 dpi; the page is 2100 by 2970 dots.
    const int dpi = int(std::lround(kDotsPerMm * 25.4));
    switch (m) {
        case PdmWidth:
            return int(kWidthMm * kDotsPerMm);
        case PdmHeight:
            return int(kHeightMm * kDotsPerMm);
        case PdmWidthMM:
            return kWidthMm;
        case PdmHeightMM:
            return kHeightMm;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
    }
}
