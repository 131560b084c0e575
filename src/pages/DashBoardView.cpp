#include "pages/DashBoardView.h"

#include <QCheckBox>
#include <QPainter>
#include <utility>

#include "j1979/DashBoard.h"
#include "j1979/Helpers.h"
#include "j1979/Units.h"
#include "link/LinkTexts.h"
#include "pages/LcdReadout.h"
#include "pages/TextToNumber.h"
#include "widgets/Dialogs.h"
#include "widgets/Gauge.h"

namespace {

struct TGaugeLayout {
    const char* name;
    QRect geometry;
    const char* caption;
    double scale, indMinimum, indMaximum;
    int mainTicks;
    double arc;
    QColor min, mid, max;
    bool minBand, maxBand;
    bool large;
};

const QColor kGreen(0, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

const TGaugeLayout kGauges[] = {
    {"labBD_ANALOG_KMH",
     {8, 8, 233, 241},
     "km/h",
     220,
     30,
     200,
     11,
     270,
     kGreen,
     kYellow,
     kRed,
     false,
     true,
     true},
    {"labBD_ANALOG_RPM",
     {256, 8, 233, 241},
     "RPM x1000",
     8,
     1,
     7,
     8,
     270,
     kGreen,
     kYellow,
     kRed,
     false,
     true,
     true},
    {"labBD_ANALOG_WATER",
     {16, 232, 121, 113},
     "\u00B0C",
     120,
     30,
     100,
     4,
     90,
     kBlue,
     kYellow,
     kRed,
     true,
     true,
     false},
    {"labBD_ANALOG_LOAD",
     {360, 232, 121, 113},
     "Load %",
     100,
     1,
     95,
     4,
     90,
     kBlue,
     kYellow,
     kRed,
     true,
     true,
     false},
};

// The speed and coolant dials in US units: a scale of round numbers over
// about the metric dial's range, the bands where the metric ones are.
struct TUsDial {
    const char* caption;
    double scale, indMinimum, indMaximum;
    int mainTicks;
};
const TUsDial kUsSpeed{"mph", 140, 20, 125, 7};
const TUsDial kUsCoolant{"\u00B0F", 240, 86, 212, 4};

void SetDial(TGauge* gauge, const QString& caption, double scale, double indMinimum, double indMaximum,
             int mainTicks) {
    if (gauge->Caption == caption && gauge->Scale == scale)
        return;
    gauge->Caption = caption;
    gauge->Scale = scale;
    gauge->IndMinimum = indMinimum;
    gauge->IndMaximum = indMaximum;
    gauge->MainTicks = mainTicks;
    gauge->setAccessibleName(caption);
    gauge->update();
}

void ShowDialUnits(TGauge* gauge, const TGaugeLayout& metric, const TUsDial& us) {
    if (UnitSystem() == TUnitSystem::Us)
        SetDial(gauge, QString::fromUtf8(us.caption), us.scale, us.indMinimum, us.indMaximum, us.mainTicks);
    else
        SetDial(gauge, QString::fromUtf8(metric.caption), metric.scale, metric.indMinimum, metric.indMaximum,
                metric.mainTicks);
}

TGauge* MakeGauge(const TGaugeLayout& g, QWidget* parent) {
    auto* gauge = new TGauge(parent);
    gauge->setObjectName(QLatin1String(g.name));
    gauge->setGeometry(g.geometry);
    gauge->Caption = QString::fromUtf8(g.caption);
    gauge->Scale = g.scale;
    gauge->IndMinimum = g.indMinimum;
    gauge->IndMaximum = g.indMaximum;
    gauge->MainTicks = g.mainTicks;
    gauge->ArcDegrees = g.arc;
    gauge->MinColor = g.min;
    gauge->MidColor = g.mid;
    gauge->MaxColor = g.max;
    gauge->ShowMinBand = g.minBand;
    gauge->ShowMaxBand = g.maxBand;
    gauge->BoldText = g.large;
    gauge->CenterRadius = g.large ? 8 : 6;
    gauge->setAccessibleName(gauge->Caption);
    return gauge;
}

TLcdReadout* MakeLcd(const char* name, const QRect& geometry, QWidget* parent) {
    auto* lcd = new TLcdReadout(5, parent);
    lcd->setObjectName(QLatin1String(name));
    lcd->setGeometry(geometry);
    lcd->BevelColor = Qt::white;
    lcd->SetText(QStringLiteral("OFF"));
    return lcd;
}

// A box drawn as the dashboard wants it: white frame and white tick on black.
class TDashCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -1.5, -1.5));
        if (isChecked()) {
            p.setPen(QPen(Qt::white, 2));
            const qreal w = width(), h = height();
            p.drawPolyline(QPolygonF{{w * 0.22, h * 0.52}, {w * 0.42, h * 0.72}, {w * 0.78, h * 0.28}});
        }
        if (hasFocus()) {
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            p.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -3.5, -3.5));
        }
    }
};

QCheckBox* MakeBox(const char* name, const QString& accessible, QPoint at, QWidget* parent) {
    auto* box = new TDashCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(at.x(), at.y(), 17, 17);
    box->setChecked(true);
    box->setAccessibleName(accessible);
    box->setToolTip(accessible);
    return box;
}

}  // namespace

TDashBoardView::TDashBoardView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Dashboard"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    labBD_ANALOG_KMH = MakeGauge(kGauges[0], this);
    labBD_ANALOG_RPM = MakeGauge(kGauges[1], this);
    labBD_ANALOG_WATER = MakeGauge(kGauges[2], this);
    labBD_ANALOG_LOAD = MakeGauge(kGauges[3], this);
    ShowUnits();
    labDB_LCD_KMH = MakeLcd("labDB_LCD_KMH", {80, 178, 89, 33}, this);
    labDB_LCD_RPM = MakeLcd("labDB_LCD_RPM", {328, 178, 89, 31}, this);
    // The captions of the large dials stand just above their read-outs,
    // which would otherwise cover their lower half.
    for (auto [gauge, lcd] :
         {std::pair{labBD_ANALOG_KMH, labDB_LCD_KMH}, std::pair{labBD_ANALOG_RPM, labDB_LCD_RPM}})
        gauge->CaptionBottom = lcd->y() - gauge->y() - 2;
    cbBD_ANALOG_KMH = MakeBox("cbBD_ANALOG_KMH", QStringLiteral("Show vehicle speed"), {8, 200}, this);
    cbBD_ANALOG_WATER =
        MakeBox("cbBD_ANALOG_WATER", QStringLiteral("Show coolant temperature"), {8, 240}, this);
    cbBD_ANALOG_RPM = MakeBox("cbBD_ANALOG_RPM", QStringLiteral("Show engine speed"), {472, 200}, this);
    cbBD_ANALOG_LOAD = MakeBox("cbBD_ANALOG_LOAD", QStringLiteral("Show engine load"), {472, 240}, this);
    // The read-outs and boxes stand on the dials' faces.
    for (QWidget* w : std::initializer_list<QWidget*>{labDB_LCD_KMH, labDB_LCD_RPM, cbBD_ANALOG_KMH,
                                                      cbBD_ANALOG_WATER, cbBD_ANALOG_RPM, cbBD_ANALOG_LOAD})
        w->raise();

    connect(cbBD_ANALOG_KMH, &QCheckBox::clicked, this,
            [this] { RunAction([this] { cbBD_ANALOG_KMHClick(); }); });
    connect(cbBD_ANALOG_RPM, &QCheckBox::clicked, this,
            [this] { RunAction([this] { cbBD_ANALOG_RPMClick(); }); });
    connect(cbBD_ANALOG_WATER, &QCheckBox::clicked, this,
            [this] { RunAction([this] { cbBD_ANALOG_WATERClick(); }); });
    connect(cbBD_ANALOG_LOAD, &QCheckBox::clicked, this,
            [this] { RunAction([this] { cbBD_ANALOG_LOADClick(); }); });
}

void TDashBoardView::cbBD_ANALOG_KMHClick() {
    const bool on = cbBD_ANALOG_KMH->isChecked();
    DashBoard->Change([on](TDashBoardValues& v) { v.KmhOn = on; });
    if (!on) {
        labBD_ANALOG_KMH->SetPosition(0);
        labDB_LCD_KMH->SetText(QStringLiteral("OFF"));
    }
}

void TDashBoardView::cbBD_ANALOG_RPMClick() {
    const bool on = cbBD_ANALOG_RPM->isChecked();
    DashBoard->Change([on](TDashBoardValues& v) { v.RpmOn = on; });
    if (!on) {
        labBD_ANALOG_RPM->SetPosition(0);
        labDB_LCD_RPM->SetText(QStringLiteral("OFF"));
    }
}

void TDashBoardView::cbBD_ANALOG_WATERClick() {
    const bool on = cbBD_ANALOG_WATER->isChecked();
    DashBoard->Change([on](TDashBoardValues& v) { v.WaterOn = on; });
    if (!on)
        labBD_ANALOG_WATER->SetPosition(0);
}

void TDashBoardView::cbBD_ANALOG_LOADClick() {
    const bool on = cbBD_ANALOG_LOAD->isChecked();
    DashBoard->Change([on](TDashBoardValues& v) { v.LoadOn = on; });
    if (!on)
        labBD_ANALOG_LOAD->SetPosition(0);
}

void TDashBoardView::SwitchOff(QCheckBox* box, void (TDashBoardView::*click)()) {
    if (!box->isChecked())
        return;
    box->setChecked(false);
    (this->*click)();
}

template <class F>
void TDashBoardView::Converting(const char* quantity, const char* pid, const QString& text, F&& show) {
    // Not read yet (ticked again in the middle of a cycle): nothing to show.
    if (text.trimmed().isEmpty())
        return;
    try {
        show();
    } catch (const EConvertError&) {
        const QString what = QLatin1String(quantity) + QStringLiteral(" (PID ") + QLatin1String(pid) + ')';
        lastFailure_ = text == strError
                           ? what + QStringLiteral(" was not answered")
                           : what + QStringLiteral(" read \"%1\", which is no number").arg(text.trimmed());
        throw;
    }
}

void TDashBoardView::ShowUnits() {
    ShowDialUnits(labBD_ANALOG_KMH, kGauges[0], kUsSpeed);
    ShowDialUnits(labBD_ANALOG_WATER, kGauges[2], kUsCoolant);
}

void TDashBoardView::UpdateDashBoard() {
    lastFailure_.clear();
    // The values come in the units in use; the dials show the same.
    ShowUnits();
    // One copy: the polling thread waits during the hand-over, so the four
    // texts belong to the same cycle.
    const TDashBoardValues v = DashBoard->Values();
    if (v.RpmOn) {
        labDB_LCD_RPM->SetText(v.RpmValue);
        Converting("engine speed", "0C", v.RpmValue, [&] {
            labBD_ANALOG_RPM->SetPosition(static_cast<double>(TextToInt(v.RpmValue)) / 1000.0);
        });
    } else {
        SwitchOff(cbBD_ANALOG_RPM, &TDashBoardView::cbBD_ANALOG_RPMClick);
    }
    if (v.KmhOn) {
        labDB_LCD_KMH->SetText(v.KmhValue);
        Converting("vehicle speed", "0D", v.KmhValue,
                   [&] { labBD_ANALOG_KMH->SetPosition(static_cast<double>(TextToInt(v.KmhValue))); });
    } else {
        SwitchOff(cbBD_ANALOG_KMH, &TDashBoardView::cbBD_ANALOG_KMHClick);
    }
    if (v.WaterOn)
        Converting("coolant temperature", "05", v.WaterValue,
                   [&] { labBD_ANALOG_WATER->SetPosition(static_cast<double>(TextToInt(v.WaterValue))); });
    else
        SwitchOff(cbBD_ANALOG_WATER, &TDashBoardView::cbBD_ANALOG_WATERClick);
    if (v.LoadOn)
        Converting("engine load", "04", v.LoadValue,
                   [&] { labBD_ANALOG_LOAD->SetPosition(TextToFloat(v.LoadValue)); });
    else
        SwitchOff(cbBD_ANALOG_LOAD, &TDashBoardView::cbBD_ANALOG_LOADClick);
}
