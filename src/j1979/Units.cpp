#include "j1979/Units.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <array>
#include <atomic>

#include "j1979/NumberFormat.h"
#include "link/ActivityLog.h"

namespace {

std::atomic<TUnitSystem> unitSystem{TUnitSystem::Metric};

constexpr double kKmPerMile = 1.609344;       // international mile
constexpr double kPaPerInH2O = 249.08891;     // inch of water at 4 °C
constexpr double kPsiPerKPa = 0.1450377377;   // 1 / 6.894757293
constexpr double kInHgPerKPa = 0.2952998751;  // 1 / 3.386388158
constexpr double kLbMinPerGs = 0.1322773573;  // 60 / 453.59237
constexpr double kLitresPerGallon = 3.785411784;
constexpr double kLbFtPerNm = 0.7375621493;

constexpr std::array<TUnitConversion, 10> kConversions{{
    {"\u00B0C", "\u00B0F", 1.8, 32, 0},
    {"km/h", "mph", 1 / kKmPerMile, 0, 0},
    {"km", "mi", 1 / kKmPerMile, 0, 0},
    {"kPa", "psi", kPsiPerKPa, 0, 1},
    {"kPa", "inHg", kInHgPerKPa, 0, 1},
    {"Pa", "inH2O", 1 / kPaPerInH2O, 0, 2},
    {"g/s", "lb/min", kLbMinPerGs, 0, 2},
    {"L/h", "gal/h", 1 / kLitresPerGallon, 0, 2},
    {"L", "gal", 1 / kLitresPerGallon, 0, 1},
    {"Nm", "lb\u00B7ft", kLbFtPerNm, 0, 0},
}};

const QString kUnitsKey = QStringLiteral("Units");

// Intake manifold absolute pressure and barometric pressure read as a
// barometer does.
bool InHgPid(int pid) {
    return pid == 0x0B || pid == 0x33;
}

int DecimalsOf(const QString& text, QChar point) {
    const qsizetype at = text.indexOf(point);
    return at < 0 ? 0 : static_cast<int>(text.size() - at - 1);
}

}  // namespace

namespace {
thread_local int metricValues = 0;
}  // namespace

TUnitSystem UnitSystem() {
    return metricValues > 0 ? TUnitSystem::Metric : unitSystem.load();
}

TMetricValues::TMetricValues() {
    ++metricValues;
}

TMetricValues::~TMetricValues() {
    --metricValues;
}

void SetUnitSystem(TUnitSystem system) {
    unitSystem.store(system);
}

QString UnitSystemName(TUnitSystem system) {
    return system == TUnitSystem::Us ? QStringLiteral("us") : QStringLiteral("metric");
}

std::optional<TUnitSystem> UnitSystemNamed(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("metric"))
        return TUnitSystem::Metric;
    if (n == QLatin1String("us"))
        return TUnitSystem::Us;
    return std::nullopt;
}

const TUnitConversion* ConversionOf(int pid, const QString& unit, TUnitSystem system) {
    if (system == TUnitSystem::Metric || unit.isEmpty())
        return nullptr;
    for (const TUnitConversion& c : kConversions) {
        if (unit != QString::fromUtf8(c.Metric))
            continue;
        if (unit == QLatin1String("kPa") && InHgPid(pid) != (QLatin1String(c.Us) == QLatin1String("inHg")))
            continue;
        return &c;
    }
    return nullptr;
}

QString ShownUnit(int pid, const QString& unit) {
    const TUnitConversion* c = ConversionOf(pid, unit, UnitSystem());
    return c ? QString::fromUtf8(c->Us) : unit;
}

QString UnitText(const QString& unit) {
    if (unit.isEmpty())
        return unit;
    const QByteArray utf8 = unit.toUtf8();
    return QCoreApplication::translate("Units", utf8.constData());
}

QString ShownValue(int pid, const QString& text, const QString& unit) {
    const TUnitConversion* c = ConversionOf(pid, unit, UnitSystem());
    if (c == nullptr)
        return text;
    // The value texts are written in the default locale (FormatFixed).
    const QLocale locale;
    const QString number = text.trimmed();
    bool ok = false;
    const double metric = locale.toDouble(number, &ok);
    if (!ok || number.contains(locale.groupSeparator()))
        return text;
    const int decimals = std::max(c->Decimals, DecimalsOf(number, locale.decimalPoint().front()));
    // A padded text keeps its column's width; an unpadded one stays unpadded.
    const int width = text.startsWith(QLatin1Char(' ')) ? static_cast<int>(text.size()) : 1;
    return FormatFixed(metric * c->Factor + c->Offset, width, decimals);
}

double ShownNumber(int pid, double metric, const QString& unit) {
    const TUnitConversion* c = ConversionOf(pid, unit, UnitSystem());
    return c ? metric * c->Factor + c->Offset : metric;
}

TUnitSystem StoredUnitSystem(QSettings& key) {
    if (!key.contains(kUnitsKey))
        return TUnitSystem::Metric;
    const QString stored = key.value(kUnitsKey).toString();
    if (const auto system = UnitSystemNamed(stored))
        return *system;
    if (LogFileIsOpen())
        WriteLogEvent(
            QStringLiteral(" - Units setting \"%1\" is neither metric nor us: metric units").arg(stored));
    return TUnitSystem::Metric;
}

void StoreUnitSystem(QSettings& key, TUnitSystem system) {
    key.setValue(kUnitsKey, UnitSystemName(system));
    key.sync();
}
