// Metric or US customary units for the values the program shows. The
// decoders stay metric; one step turns a decoded number and its unit into
// the shown one, where the value texts are made.
#pragma once

#include <QString>
#include <optional>

class QSettings;

enum class TUnitSystem { Metric, Us };

// The system in use (Metric unless chosen otherwise); safe from any thread.
TUnitSystem UnitSystem();
void SetUnitSystem(TUnitSystem system);

// While one lives, UnitSystem() is Metric in its thread: what is decoded
// there stays metric, to be kept and shown in whichever system is chosen
// later (ShownPidValue).
class TMetricValues {
  public:
    TMetricValues();
    ~TMetricValues();
    TMetricValues(const TMetricValues&) = delete;
    TMetricValues& operator=(const TMetricValues&) = delete;
};

// "metric" or "us", as the settings and the companion's --units write it.
QString UnitSystemName(TUnitSystem system);
// The system a name gives, upper or lower case; none for another text.
std::optional<TUnitSystem> UnitSystemNamed(const QString& name);

// How one metric unit is shown in US units: us = metric * Factor + Offset,
// with at least Decimals places (more when the metric text has more).
struct TUnitConversion {
    const char* Metric;
    const char* Us;
    double Factor;
    double Offset;
    int Decimals;
};

// The conversion of unit for pid (0: a part of a PID with several numbers),
// in the system given; none when the unit stays as it is. Absolute manifold
// and barometric pressures go to inHg, the other pressures to psi.
const TUnitConversion* ConversionOf(int pid, const QString& unit, TUnitSystem system);

// The unit shown for a metric unit of pid in the system in use.
QString ShownUnit(int pid, const QString& unit);
// A metric value text of pid ("  90", "14,5" in a German locale) as the
// system in use shows it: the same width, the unit's decimals; a text that is
// not a plain number ("Error", "N/A") as it is.
QString ShownValue(int pid, const QString& text, const QString& unit);
// A number in the shown unit of pid: for the scales of gauges and charts.
double ShownNumber(int pid, double metric, const QString& unit);
// A unit as the user's language writes it ("rpm" for "U/min" in English), for
// the window, the report and the companion's lines; the files the program
// writes keep the unit as it stands.
QString UnitText(const QString& unit);

// The system stored under "Units" in the program's settings key: metric when
// there is none; a text that names no system gives metric too, and the
// activity log (when open) says so.
TUnitSystem StoredUnitSystem(QSettings& key);
void StoreUnitSystem(QSettings& key, TUnitSystem system);
