#include "pages/DashBoardView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>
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

// The rows of kGauges are filled in by position, so a field added or moved here has to be added or
// moved in each row as well.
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

// The constructor picks the rows by index: 0 speed, 1 engine speed, 2 coolant, 3 load. The engine
// speed dial counts in thousands, which is why its scale ends at 8 and UpdateDashBoard divides by
// 1000.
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
             int mainTicks, double minimum = 0, const QString& spoken = QString()) {
    if (gauge->Caption == caption && gauge->Scale == scale && gauge->Minimum == minimum &&
        gauge->MainTicks == mainTicks && (spoken.isEmpty() || gauge->accessibleName() == spoken))
        return;
    gauge->Caption = caption;
    gauge->Minimum = minimum;
    gauge->Scale = scale;
    gauge->IndMinimum = indMinimum;
    gauge->IndMaximum = indMaximum;
    gauge->MainTicks = mainTicks;
    gauge->setAccessibleName(spoken.isEmpty() ? caption : spoken);
    gauge->update();
}

// A list's text for a quantity: its name and the unit it is shown in.
QString ItemText(const TDialChoice& c) {
    const QString unit = UnitText(ShownUnit(c.UnitPid, c.Unit));
    return unit.isEmpty() ? c.Name : c.Name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

// A step of 1, 2, 2.5 or 5 times a power of ten (on a small dial, whose four
// intervals leave little choice, 4 and 8 as well), the smallest that divides
// span into at most intervals.
double RoundStep(double span, int intervals, bool small) {
    const double raw = span / std::max(1, intervals);
    if (raw <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 4.0, 5.0, 8.0, 10.0})
        if ((small || (m != 4.0 && m != 8.0)) && m * power >= raw * (1 - 1e-9))
            return m * power;
    return 10 * power;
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
    // The box is painted over the whole widget, not where the style would place its indicator, so
    // the whole rectangle takes the click.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
        p.setPen(QPen(Qt::white, 1));
        // Half-pixel offsets centre the one-pixel pen on whole pixels, which keeps the frame sharp
        // under antialiasing; on a 17-pixel box it runs from 0.5 to 15.5.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -1.5, -1.5));
        if (isChecked()) {
            p.setPen(QPen(Qt::white, 2));
            // The tick's corners are fractions of the size: at 17 pixels it goes from about (3.7,
            // 8.8) down to (7.1, 12.2) and up to (13.3, 4.8).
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
    for (int dial = 0; dial < kDashDials; ++dial)
        quantities_[static_cast<std::size_t>(dial)] = DefaultDialQuantity(dial);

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

    // Under the dials, a list for each that chooses what it shows: the
    // large dials' in the first row, the small ones' in the second.
    struct TListPlace {
        const char* name;
        const char* labelName;
        const char* caption;
        QPoint at;
    };
    const TListPlace places[kDashDials] = {
        {"cbBD_CHOICE_KMH", "labBD_CHOICE_KMH", "Left dial", {8, 352}},
        {"cbBD_CHOICE_RPM", "labBD_CHOICE_RPM", "Right dial", {256, 352}},
        {"cbBD_CHOICE_WATER", "labBD_CHOICE_WATER", "Small left dial", {8, 378}},
        {"cbBD_CHOICE_LOAD", "labBD_CHOICE_LOAD", "Small right dial", {256, 378}},
    };
    QComboBox** lists[kDashDials] = {&cbBD_CHOICE_KMH, &cbBD_CHOICE_RPM, &cbBD_CHOICE_WATER,
                                     &cbBD_CHOICE_LOAD};
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    for (int dial = 0; dial < kDashDials; ++dial) {
        const TListPlace& place = places[dial];
        auto* label = new QLabel(QString::fromLatin1(place.caption), this);
        label->setObjectName(QLatin1String(place.labelName));
        label->setPalette(white);
        label->setGeometry(place.at.x(), place.at.y(), 96, 22);
        auto* list = new QComboBox(this);
        list->setObjectName(QLatin1String(place.name));
        list->setEditable(false);
        list->setGeometry(place.at.x() + 98, place.at.y(), 136, 22);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setAccessibleName(QString::fromLatin1(place.caption));
        list->setToolTip(
            QStringLiteral("What the %1 shows").arg(QString::fromLatin1(place.caption).toLower()));
        label->setBuddy(list);
        *lists[dial] = list;
    }
    // Each list offers its own quantity until the car is known.
    FillList(KmhDial, {});
    FillList(RpmDial, {});
    FillList(WaterDial, {});
    FillList(LoadDial, {});
    for (int dial = 0; dial < kDashDials; ++dial)
        connect(List(dial), &QComboBox::currentIndexChanged, this, [this, dial] {
            RunAction([this, dial] {
                const int index = List(dial)->currentData().toInt();
                if (index >= 0 && index < static_cast<int>(DialChoices().size()))
                    ChooseQuantity(dial, DialChoices()[static_cast<std::size_t>(index)].Quantity);
            });
        });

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
    BoxClicked(KmhDial);
}

void TDashBoardView::cbBD_ANALOG_RPMClick() {
    BoxClicked(RpmDial);
}

void TDashBoardView::cbBD_ANALOG_WATERClick() {
    BoxClicked(WaterDial);
}

void TDashBoardView::cbBD_ANALOG_LOADClick() {
    BoxClicked(LoadDial);
}

TGauge* TDashBoardView::Gauge(int dial) const {
    TGauge* const gauges[kDashDials] = {labBD_ANALOG_KMH, labBD_ANALOG_RPM, labBD_ANALOG_WATER,
                                        labBD_ANALOG_LOAD};
    return gauges[dial];
}

TLcdReadout* TDashBoardView::Lcd(int dial) const {
    return dial == KmhDial ? labDB_LCD_KMH : dial == RpmDial ? labDB_LCD_RPM : nullptr;
}

QCheckBox* TDashBoardView::Box(int dial) const {
    QCheckBox* const boxes[kDashDials] = {cbBD_ANALOG_KMH, cbBD_ANALOG_RPM, cbBD_ANALOG_WATER,
                                          cbBD_ANALOG_LOAD};
    return boxes[dial];
}

QComboBox* TDashBoardView::List(int dial) const {
    QComboBox* const lists[kDashDials] = {cbBD_CHOICE_KMH, cbBD_CHOICE_RPM, cbBD_CHOICE_WATER,
                                          cbBD_CHOICE_LOAD};
    return lists[dial];
}

void TDashBoardView::BoxClicked(int dial) {
    const bool on = Box(dial)->isChecked();
    bool TDashBoardValues::*const flags[kDashDials] = {&TDashBoardValues::KmhOn, &TDashBoardValues::RpmOn,
                                                       &TDashBoardValues::WaterOn, &TDashBoardValues::LoadOn};
    DashBoard->Change([on, flag = flags[dial]](TDashBoardValues& v) { v.*flag = on; });
    if (!on) {
        Gauge(dial)->SetPosition(Gauge(dial)->Minimum);
        if (TLcdReadout* lcd = Lcd(dial))
            lcd->SetText(QStringLiteral("OFF"));
    }
}

bool TDashBoardView::ShowsItsOwn(int dial) const {
    return Quantity(dial) == DefaultDialQuantity(dial);
}

void TDashBoardView::LayDial(int dial) {
    TGauge* gauge = Gauge(dial);
    divisors_[static_cast<std::size_t>(dial)] = 1;
    if (ShowsItsOwn(dial)) {
        if (dial == KmhDial)
            ShowDialUnits(gauge, kGauges[0], kUsSpeed);
        else if (dial == WaterDial)
            ShowDialUnits(gauge, kGauges[2], kUsCoolant);
        else {
            const TGaugeLayout& g = kGauges[dial == RpmDial ? 1 : 3];
            SetDial(gauge, QString::fromUtf8(g.caption), g.scale, g.indMinimum, g.indMaximum, g.mainTicks);
        }
        if (dial == RpmDial)
            divisors_[static_cast<std::size_t>(dial)] = 1000;
        return;
    }
    const TDialChoice* choice = DialChoiceOf(Quantity(dial));
    if (choice == nullptr)
        return;
    // The range of the PID's bytes in the shown unit, in round steps; a
    // range of five digits and more is counted in thousands, as engine
    // speed is.
    const double low = ShownNumber(choice->UnitPid, choice->Minimum, choice->Unit);
    const double high = ShownNumber(choice->UnitPid, choice->Maximum, choice->Unit);
    double divisor = 1;
    while (std::max(std::abs(low), std::abs(high)) / divisor >= 10000) divisor *= 1000;
    const bool large = dial == KmhDial || dial == RpmDial;
    const double step = RoundStep((high - low) / divisor, large ? 10 : 4, !large);
    const double minimum = std::floor(low / divisor / step + 1e-9) * step;
    const double scale = std::ceil(high / divisor / step - 1e-9) * step;
    const int ticks = std::max(1, static_cast<int>(std::lround((scale - minimum) / step)));
    QString caption = UnitText(ShownUnit(choice->UnitPid, choice->Unit));
    // A number without a unit (lambda) is named on the dial by its caption.
    if (caption.isEmpty() && choice->Quantity.Part >= 0)
        caption = choice->Name.section(QStringLiteral(": "), -1);
    if (divisor > 1)
        caption += QStringLiteral(" x") + QString::number(divisor, 'f', 0);
    // No bands: where a quantity's danger starts is not known here.
    const QString unit = UnitText(ShownUnit(choice->UnitPid, choice->Unit));
    SetDial(gauge, caption, scale, minimum, scale, ticks, minimum,
            unit.isEmpty() ? choice->Name : choice->Name + QStringLiteral(", ") + caption);
    divisors_[static_cast<std::size_t>(dial)] = divisor;
}

double TDashBoardView::Position(int dial, const QString& text) const {
    // The first four quantities convert as they always did: whole numbers,
    // the load with its decimal.
    if (ShowsItsOwn(dial) && dial != LoadDial)
        return static_cast<double>(TextToInt(text)) / divisors_[static_cast<std::size_t>(dial)];
    return TextToFloat(text) / divisors_[static_cast<std::size_t>(dial)];
}

void TDashBoardView::FillList(int dial, const std::vector<bool>& offered) {
    QComboBox* list = List(dial);
    const TDialQuantity own = Quantity(dial);
    std::vector<const TDialChoice*> items;
    for (std::size_t i = 0; i < DialChoices().size(); ++i)
        if (DialChoices()[i].Quantity == own || (i < offered.size() && offered[i]))
            items.push_back(&DialChoices()[i]);
    QList<int> wanted;
    for (const TDialChoice* c : items) wanted << static_cast<int>(c - DialChoices().data());
    QList<int> now;
    for (int i = 0; i < list->count(); ++i) now << list->itemData(i).toInt();
    if (now == wanted)
        return;
    const QSignalBlocker quiet(list);
    list->clear();
    for (const TDialChoice* c : items)
        list->addItem(ItemText(*c), static_cast<int>(c - DialChoices().data()));
    for (int i = 0; i < list->count(); ++i)
        if (DialChoices()[static_cast<std::size_t>(list->itemData(i).toInt())].Quantity == own)
            list->setCurrentIndex(i);
}

void TDashBoardView::FillChoices(const TSensorTable& table) {
    // Run after every cycle of the grid: one look at each choice.
    std::vector<bool> offered;
    for (const TDialChoice& c : DialChoices()) {
        const int pid = c.Quantity.Pid;
        offered.push_back(pid >= 1 && pid <= static_cast<int>(table.size()) &&
                          table[static_cast<std::size_t>(pid - 1)].Supported);
    }
    for (int dial = 0; dial < kDashDials; ++dial) FillList(dial, offered);
}

void TDashBoardView::ChooseQuantity(int dial, const TDialQuantity& quantity) {
    if (dial < 0 || dial >= kDashDials || DialChoiceOf(quantity) == nullptr)
        return;
    const bool changed = !(Quantity(dial) == quantity);
    quantities_[static_cast<std::size_t>(dial)] = quantity;
    if (DashBoard != nullptr)
        DashBoard->SetQuantity(dial, quantity);
    QComboBox* list = List(dial);
    const int index = static_cast<int>(DialChoiceOf(quantity) - DialChoices().data());
    if (list->findData(index) < 0) {
        // Not offered (the car is not known yet): the list holds it all the same.
        const QSignalBlocker quiet(list);
        list->addItem(ItemText(DialChoices()[static_cast<std::size_t>(index)]), index);
    }
    {
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(list->findData(index));
    }
    if (!changed)
        return;
    LayDial(dial);
    // Nothing of the new quantity has been read yet.
    Gauge(dial)->SetPosition(Gauge(dial)->Minimum);
    if (TLcdReadout* lcd = Lcd(dial); lcd != nullptr && Box(dial)->isChecked())
        lcd->SetText(QString());
}

// The box must be cleared before the handler runs, because the handler reads isChecked and would
// otherwise write the switch back as on. The early return keeps a quantity that stays off from
// being reset on each update.
void TDashBoardView::SwitchOff(QCheckBox* box, void (TDashBoardView::*click)()) {
    if (!box->isChecked())
        return;
    box->setChecked(false);
    (this->*click)();
}

template <class F>
void TDashBoardView::Converting(int dial, const QString& text, F&& show) {
    // Not read yet (ticked again in the middle of a cycle): nothing to show.
    if (text.trimmed().isEmpty())
        return;
    try {
        show();
    } catch (const EConvertError&) {
        // The first four quantities by the words the dashboard always used.
        const char* const own[kDashDials] = {"vehicle speed", "engine speed", "coolant temperature",
                                             "engine load"};
        const TDialQuantity q = Quantity(dial);
        const TDialChoice* choice = DialChoiceOf(q);
        const QString quantity =
            ShowsItsOwn(dial) || choice == nullptr ? QLatin1String(own[dial]) : choice->Name;
        const QString what = quantity + QStringLiteral(" (PID ") +
                             QStringLiteral("%1").arg(q.Pid, 2, 16, QLatin1Char('0')).toUpper() + ')';
        lastFailure_ = text == strError
                           ? what + QStringLiteral(" was not answered")
                           : what + QStringLiteral(" read \"%1\", which is no number").arg(text.trimmed());
        throw;
    }
}

void TDashBoardView::ShowUnits() {
    for (int dial = 0; dial < kDashDials; ++dial) LayDial(dial);
}

void TDashBoardView::UpdateDashBoard() {
    lastFailure_.clear();
    // The record says what each dial shows; a choice made there is taken.
    const std::array<TDialQuantity, kDashDials> recorded = DashBoard->Quantities();
    for (int dial = 0; dial < kDashDials; ++dial)
        if (!(recorded[static_cast<std::size_t>(dial)] == Quantity(dial)))
            ChooseQuantity(dial, recorded[static_cast<std::size_t>(dial)]);
    // The values come in the units in use; the dials show the same.
    ShowUnits();
    // One copy: the polling thread waits during the hand-over, so the four
    // texts belong to the same cycle.
    const TDashBoardValues v = DashBoard->Values();
    const std::pair<QString, bool> dials[kDashDials] = {
        {v.KmhValue, v.KmhOn}, {v.RpmValue, v.RpmOn}, {v.WaterValue, v.WaterOn}, {v.LoadValue, v.LoadOn}};
    void (TDashBoardView::*const clicks[kDashDials])() = {
        &TDashBoardView::cbBD_ANALOG_KMHClick, &TDashBoardView::cbBD_ANALOG_RPMClick,
        &TDashBoardView::cbBD_ANALOG_WATERClick, &TDashBoardView::cbBD_ANALOG_LOADClick};
    for (const int dial : {RpmDial, KmhDial, WaterDial, LoadDial}) {
        const auto& [text, on] = dials[dial];
        if (!on) {
            SwitchOff(Box(dial), clicks[dial]);
            continue;
        }
        if (TLcdReadout* lcd = Lcd(dial)) {
            // A longer number (a voltage's three decimals, an odometer) gets
            // narrower cells rather than losing its first digits.
            const auto cells = text.size() - text.count(QLatin1Char('.')) - text.count(QLatin1Char(','));
            lcd->setDigitCount(std::max(5, static_cast<int>(cells)));
            lcd->SetText(text);
        }
        Converting(dial, text, [&] { Gauge(dial)->SetPosition(Position(dial, text)); });
    }
}
