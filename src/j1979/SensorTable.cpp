#include "j1979/SensorTable.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>

#include "j1979/EcuMessages.h"
#include "j1979/EcuSenders.h"
#include "j1979/Helpers.h"
#include "j1979/NumberFormat.h"
#include "j1979/SensorTexts.h"
#include "j1979/ServiceObjects.h"
#include "j1979/Units.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"

// Both stay null until CreateServiceObjects() runs and become null again after
// ReleaseServiceObjects().
TSensorTable* SensorTable = nullptr;
TSensorTable* FreezeSensorTable = nullptr;

// The local static is built on first use and that initialisation is thread-safe, so both threads
// get the same mutex whichever asks first.
std::mutex& SensorValueLock() {
    static std::mutex lock;
    return lock;
}

int TDataBytes::A() const {
    return HexGroupAt(reply_, pos_);
}
int TDataBytes::B() const {
    return HexGroupAt(reply_, pos_ + 2);
}
int TDataBytes::AB() const {
    return HexGroupAt(reply_, pos_, 4);
}
int TDataBytes::Byte(int i) const {
    return HexGroupAt(reply_, pos_ + 2 * i);
}
int TDataBytes::Count() const {
    return static_cast<int>(std::max<qsizetype>(0, reply_.size() - (pos_ - 1)) / 2);
}

long long TValuePart::RawMin() const {
    return Signed ? -(1LL << (8 * Size - 1)) : 0;
}
long long TValuePart::RawMax() const {
    return Signed ? (1LL << (8 * Size - 1)) - 1 : (1LL << (8 * Size)) - 1;
}

namespace {

// A PID that lists what the car reports, when it reports nothing.
const QString kNoneReported = QStringLiteral("none reported");

using TBitTexts = std::array<const char*, 8>;

// Bits of A from 0 up; the highest set bit that has a text wins.
QString HighestBitText(int a, const TBitTexts& texts) {
    // This is the result when no set bit has a text, as with A = 0.
    QString value = strError;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (texts[bit] != nullptr && IsBitSet(a, bit)) {
            // No break here: a later hit overwrites an earlier one, which is how the highest bit
            // wins. With A = $06 and the fuel system texts, bit 1 stores "closed loop" and bit 2
            // replaces it with "open loop driving".
            value = QString::fromLatin1(texts[bit]);
        }
    }
    return value;
}

constexpr TBitTexts kFuelSystemTexts{"open loop",       "closed loop",       "open loop driving",
                                     "open loop fault", "closed loop fault", "reserved",
                                     "reserved",        "reserved"};
// The five entries not listed are null and get skipped. A = $0A therefore still gives the text of
// bit 1, while A = $08 gives "Error".
constexpr TBitTexts kSecondaryAirTexts{"air upstream cat", "air downstream cat", "air off"};
constexpr TBitTexts kO2LocationTexts{"O2 location 1-1", "O2 location 1-2", "O2 location 1-3",
                                     "O2 location 1-4", "O2 location 2-1", "O2 location 2-2",
                                     "O2 location 2-3", "O2 location 2-4"};

// Index = A; 0 and 14 and above are not defined here.
constexpr std::array<const char*, 14> kObdTypeTexts{nullptr,
                                                    "OBD II (California ARB)",
                                                    "OBD (Federal EPA)",
                                                    "OBD and OBD II",
                                                    "OBD I",
                                                    "Not OBD compliant",
                                                    "EOBD",
                                                    "EOBD and OBD II",
                                                    "EOBD and OBD",
                                                    "EOBD, OBD and OBD II",
                                                    "JOBD",
                                                    "JOBD and OBD II",
                                                    "JOBD and EOBD",
                                                    "JOBD, EOBD, and OBD II"};

// The integer part of each formula is computed first, then the real constant
// is applied, so that e.g. (A - 128) * 100 / 128 rounds like the ECU means it.
QString FuelSystem(const TDataBytes& d) {
    return HighestBitText(d.A(), kFuelSystemTexts);
}
QString Percent255(const TDataBytes& d) {
    return FormatFixed(d.A() * 100 / 255.0, 4, 1);
}
QString Temperature(const TDataBytes& d) {
    return FormatInt(d.A() - 40);
}
QString FuelTrim(const TDataBytes& d) {
    return FormatFixed((d.A() - 128) * 100 / 128.0, 3, 1);
}
QString PlainA(const TDataBytes& d) {
    return FormatInt(d.A());
}
// SAE J1979 counts the fuel pressure in steps of 3 kPa (0 to 765 kPa).
QString FuelPressure(const TDataBytes& d) {
    return FormatInt(d.A() * 3);
}
QString EngineSpeed(const TDataBytes& d) {
    return FormatFixed(d.AB() / 4.0, 5, 0);
}
QString TimingAdvance(const TDataBytes& d) {
    return FormatFixed(d.A() * 0.5 - 64, 2, 0);
}
QString AirFlow(const TDataBytes& d) {
    return FormatFixed(d.AB() * 0.01, 3, 2);
}
QString Throttle(const TDataBytes& d) {
    return FormatFixed(d.A() * 0.3922, 3, 1);
}
QString SecondaryAir(const TDataBytes& d) {
    return HighestBitText(d.A(), kSecondaryAirTexts);
}
QString O2Location(const TDataBytes& d) {
    return HighestBitText(d.A(), kO2LocationTexts);
}
// SAE J1979: a trim byte of $FF means the sensor is not used for fuel trim,
// so there is no trim to show.
QString O2Sensor(const TDataBytes& d) {
    const int a = d.A();
    const int b = d.B();
    if (b == 0xFF)
        return FormatFixed(a * 0.005, 1, 3) + QStringLiteral("V - not used");
    return FormatFixed(a * 0.005, 1, 3) + QStringLiteral("V - ") + FormatFixed((b - 128) * 0.7812, 3, 1) +
           QLatin1Char('%');
}
QString ObdType(const TDataBytes& d) {
    const int a = d.A();
    if (a <= 0 || a >= static_cast<int>(kObdTypeTexts.size())) {
        return strNotAvailable;
    }
    return QString::fromLatin1(kObdTypeTexts[static_cast<std::size_t>(a)]);
}

// SAE J1979 $1E: bit 0 of A is the power take-off.
QString PtoStatus(const TDataBytes& d) {
    return IsBitSet(d.A(), 0) ? QStringLiteral("on") : QStringLiteral("off");
}
QString RunTime(const TDataBytes& d) {
    return FormatInt(d.AB()) + QStringLiteral(" s");
}
QString PidHex(int pid) {
    return QStringLiteral("%1").arg(pid, 2, 16, QLatin1Char('0')).toUpper();
}
// A bitmap PID ($20, $40 ...): the PIDs of the 32 after it that it lists.
TPidDecoder BitmapAt(int base) {
    return [base](const TDataBytes& d) {
        QStringList pids;
        for (int k = 0; k < 32; ++k)
            if (IsBitSet(d.Byte(k / 8), static_cast<unsigned>(7 - k % 8)))
                pids << PidHex(base + 1 + k);
        return pids.isEmpty() ? QStringLiteral("none") : pids.join(QLatin1Char(' '));
    };
}
QString RawBytes(const TDataBytes& d) {
    QStringList bytes;
    for (int i = 0; i < d.Count(); ++i) bytes << PidHex(d.Byte(i));
    return QStringLiteral("raw: ") +
           (bytes.isEmpty() ? QStringLiteral("no data bytes") : bytes.join(QLatin1Char(' ')));
}

long long RawOf(const TDataBytes& d, const TValuePart& part) {
    long long raw = 0;
    for (int i = 0; i < part.Size; ++i) raw = raw << 8 | d.Byte(part.Byte + i);
    if (part.Signed && raw > part.RawMax())
        raw -= 1LL << (8 * part.Size);
    return raw;
}
QString PartText(const TDataBytes& d, const TValuePart& part) {
    const double value = part.Value(RawOf(d, part));
    return part.Decimals == 0 ? FormatInt(std::llround(value)) : FormatFixed(value, 1, part.Decimals);
}
// In the units in use, from the decoded number rather than its rounded text:
// a boost of 2.4375 kPa is 0.354 psi, "0.4", where its text "2.4" gave "0.3".
QString ShownPartText(const TDataBytes& d, const TValuePart& part) {
    const TUnitConversion* c = ConversionOf(0, part.Unit, UnitSystem());
    if (c == nullptr)
        return PartText(d, part);
    return FormatFixed(part.Value(RawOf(d, part)) * c->Factor + c->Offset, 1,
                       std::max(c->Decimals, part.Decimals));
}
// One number alone, or each number with its caption and unit; of a PID with
// support bits only the parts its byte A lists.
TPidDecoder PartsDecoder(std::vector<TValuePart> parts) {
    return [parts](const TDataBytes& d) {
        if (parts.size() == 1 && parts.front().Caption.isEmpty())
            return PartText(d, parts.front());
        QStringList texts;
        for (const TValuePart& part : parts) {
            if (part.SupportBit >= 0 && !IsBitSet(d.A(), static_cast<unsigned>(part.SupportBit)))
                continue;
            QString text = part.Caption + QLatin1Char(' ') + ShownPartText(d, part);
            if (!part.Unit.isEmpty())
                text += QLatin1Char(' ') + ShownUnit(0, part.Unit);
            texts << text;
        }
        return texts.isEmpty() ? kNoneReported : texts.join(QStringLiteral(", "));
    };
}

// SAE J1979 $51, by the value of A.
const std::array<const char*, 24> kFuelTypeTexts{"not available",
                                                 "gasoline",
                                                 "methanol",
                                                 "ethanol",
                                                 "diesel",
                                                 "LPG",
                                                 "CNG",
                                                 "propane",
                                                 "electric",
                                                 "bifuel gasoline",
                                                 "bifuel methanol",
                                                 "bifuel ethanol",
                                                 "bifuel LPG",
                                                 "bifuel CNG",
                                                 "bifuel propane",
                                                 "bifuel electricity",
                                                 "bifuel electric and combustion engine",
                                                 "hybrid gasoline",
                                                 "hybrid ethanol",
                                                 "hybrid diesel",
                                                 "hybrid electric",
                                                 "hybrid electric and combustion engine",
                                                 "hybrid regenerative",
                                                 "bifuel diesel"};
QString FuelType(const TDataBytes& d) {
    const int a = d.A();
    return a < static_cast<int>(kFuelTypeTexts.size())
               ? QString::fromLatin1(kFuelTypeTexts[static_cast<std::size_t>(a)])
               : QStringLiteral("reserved (%1)").arg(a);
}

// SAE J1979 $41 (and the monitors of $01): byte B bit 3 chooses the spark
// or the compression ignition names of bytes C and D.
constexpr std::array<const char*, 8> kSparkMonitors{
    "catalyst",        "heated catalyst", "evaporative system",   "secondary air",
    "A/C refrigerant", "oxygen sensor",   "oxygen sensor heater", "EGR/VVT"};
constexpr std::array<const char*, 8> kCompressionMonitors{"NMHC catalyst",  "NOx/SCR", nullptr,
                                                          "boost pressure", nullptr,   "exhaust gas sensor",
                                                          "PM filter",      "EGR/VVT"};
QString DriveCycleMonitors(const TDataBytes& d) {
    const int b = d.Byte(1);
    const int c = d.Byte(2);
    const int dd = d.Byte(3);
    QStringList texts;
    const auto add = [&](const char* name, bool supported, bool incomplete) {
        if (name != nullptr && supported)
            texts << QString::fromLatin1(name) +
                         (incomplete ? QStringLiteral(" not complete") : QStringLiteral(" complete"));
    };
    constexpr std::array<const char*, 3> continuous{"misfire", "fuel system", "components"};
    for (unsigned k = 0; k < 3; ++k) add(continuous[k], IsBitSet(b, k), IsBitSet(b, 4 + k));
    const auto& names = IsBitSet(b, 3) ? kCompressionMonitors : kSparkMonitors;
    for (unsigned k = 0; k < 8; ++k) add(names[k], IsBitSet(c, k), IsBitSet(dd, k));
    return texts.isEmpty() ? kNoneReported : texts.join(QStringLiteral(", "));
}

// SAE J1979 $65: byte A says which inputs byte B reports.
QString AuxiliaryInputs(const TDataBytes& d) {
    constexpr std::array<const char*, 4> names{"power take-off", "automatic transmission in drive",
                                               "manual transmission in gear", "glow plug lamp"};
    QStringList texts;
    for (unsigned k = 0; k < names.size(); ++k)
        if (IsBitSet(d.A(), k))
            texts << QString::fromLatin1(names[k]) +
                         (IsBitSet(d.B(), k) ? QStringLiteral(" on") : QStringLiteral(" off"));
    return texts.isEmpty() ? kNoneReported : texts.join(QStringLiteral(", "));
}

// SAE J1979-DA $A4: bit 1 of A tells the gear (high nibble of B) and its ratio (CD / 1000).
QString ActualGear(const TDataBytes& d) {
    if (!IsBitSet(d.A(), 1))
        return kNoneReported;
    return QStringLiteral("gear %1, ratio %2")
        .arg(d.B() >> 4)
        .arg(FormatFixed((d.Byte(2) * 256 + d.Byte(3)) / 1000.0, 1, 3));
}

// $01 and $02 are read through the monitor status and the code lists.
const std::array<TPidInfo, 32> kFirstPids{{
    {0x01, &strPidName01, &strPidUnit01, false, 4, nullptr, {}, false},
    {0x02, &strPidName02, &strPidUnit02, false, 2, nullptr, {}, false},
    {0x03, &strPidName03, &strPidUnit03, true, 2, FuelSystem, {}, false},
    {0x04, &strPidName04, &strPidUnit04, true, 1, Percent255, {}, false},
    {0x05, &strPidName05, &strPidUnit05, true, 1, Temperature, {}, false},
    {0x06, &strPidName06, &strPidUnit06, true, 1, FuelTrim, {}, false},
    {0x07, &strPidName07, &strPidUnit07, true, 1, FuelTrim, {}, false},
    {0x08, &strPidName08, &strPidUnit08, true, 1, FuelTrim, {}, false},
    {0x09, &strPidName09, &strPidUnit09, true, 1, FuelTrim, {}, false},
    {0x0A, &strPidName0A, &strPidUnit0A, true, 1, FuelPressure, {}, false},
    {0x0B, &strPidName0B, &strPidUnit0B, true, 1, PlainA, {}, false},
    {0x0C, &strPidName0C, &strPidUnit0C, true, 2, EngineSpeed, {}, false},
    {0x0D, &strPidName0D, &strPidUnit0D, true, 1, PlainA, {}, false},
    {0x0E, &strPidName0E, &strPidUnit0E, true, 1, TimingAdvance, {}, false},
    {0x0F, &strPidName0F, &strPidUnit0F, true, 1, Temperature, {}, false},
    {0x10, &strPidName10, &strPidUnit10, true, 2, AirFlow, {}, false},
    {0x11, &strPidName11, &strPidUnit11, true, 1, Throttle, {}, false},
    {0x12, &strPidName12, &strPidUnit12, true, 1, SecondaryAir, {}, false},
    {0x13, &strPidName13, &strPidUnit13, true, 1, O2Location, {}, false},
    {0x14, &strPidName14, &strPidUnit14, true, 2, O2Sensor, {}, false},
    {0x15, &strPidName15, &strPidUnit15, true, 2, O2Sensor, {}, false},
    {0x16, &strPidName16, &strPidUnit16, true, 2, O2Sensor, {}, false},
    {0x17, &strPidName17, &strPidUnit17, true, 2, O2Sensor, {}, false},
    {0x18, &strPidName18, &strPidUnit18, true, 2, O2Sensor, {}, false},
    {0x19, &strPidName19, &strPidUnit19, true, 2, O2Sensor, {}, false},
    {0x1A, &strPidName1A, &strPidUnit1A, true, 2, O2Sensor, {}, false},
    {0x1B, &strPidName1B, &strPidUnit1B, true, 2, O2Sensor, {}, false},
    {0x1C, &strPidName1C, &strPidUnit1C, false, 1, ObdType, {}, false},
    {0x1D, &strPidName1D, &strPidUnit1D, true, 1, O2Location, {}, false},
    {0x1E, &strPidName1E, &strPidUnit1E, true, 1, PtoStatus, {}, false},
    {0x1F, &strPidName1F, &strPidUnit1F, false, 2, RunTime, {}, false},
    {0x20, &strPidName20, &strPidUnit20, false, 4, BitmapAt(0x20), {}, false},
}};

struct TPartRow {
    const char* caption;
    const char* unit;
    int byte;
    int size;
    double mul;
    double div;
    double offset;
    int decimals;
    int supportBit;
    bool isSigned;
};

struct TNewRow {
    int pid;
    const char* name;
    const char* unit;  // of a single number; empty for several
    int bytes;
    std::vector<TPartRow> parts;
    TPidDecoder decode;  // when the parts do not say it
};

TPartRow One(const char* unit, int size, double mul, double div, double offset, int decimals,
             bool isSigned = false) {
    return {"", unit, 0, size, mul, div, offset, decimals, -1, isSigned};
}
TPartRow Percent(const char* caption = "", int byte = 0, int bit = -1) {
    return {caption, "%", byte, 1, 100, 255, 0, 1, bit, false};
}
TPartRow Trim(const char* caption, int byte, int bit = -1) {
    return {caption, "%", byte, 1, 100, 128, -100, 1, bit, false};
}
TPartRow Celsius(const char* caption, int byte, int bit) {
    return {caption, "\u00B0C", byte, 1, 1, 1, -40, 0, bit, false};
}
TPartRow Torque(const char* caption, int byte) {
    return {caption, "%", byte, 1, 1, 1, -125, 0, -1, false};
}

// PIDs $21 to $C4 as SAE J1979 and the public tables of J1979-DA lay them
// out; a PID whose layout is not given here shows its bytes (raw).
std::vector<TNewRow> NewRows() {
    std::vector<TNewRow> rows{
        {0x21, "Distance Traveled with MIL on", "km", 2, {One("km", 2, 1, 1, 0, 0)}, {}},
        {0x22,
         "Fuel Rail Pressure (relative to manifold vacuum)",
         "kPa",
         2,
         {One("kPa", 2, 0.079, 1, 0, 3)},
         {}},
        {0x23, "Fuel Rail Gauge Pressure", "kPa", 2, {One("kPa", 2, 10, 1, 0, 0)}, {}},
        {0x2C, "Commanded EGR", "%", 1, {Percent()}, {}},
        {0x2D, "EGR Error", "%", 1, {Trim("", 0)}, {}},
        {0x2E, "Commanded Evaporative Purge", "%", 1, {Percent()}, {}},
        {0x2F, "Fuel Tank Level Input", "%", 1, {Percent()}, {}},
        {0x30, "Warm-ups since Codes Cleared", "", 1, {One("", 1, 1, 1, 0, 0)}, {}},
        {0x31, "Distance Traveled since Codes Cleared", "km", 2, {One("km", 2, 1, 1, 0, 0)}, {}},
        {0x32, "Evap. System Vapor Pressure", "Pa", 2, {One("Pa", 2, 1, 4, 0, 2, true)}, {}},
        {0x33, "Absolute Barometric Pressure", "kPa", 1, {One("kPa", 1, 1, 1, 0, 0)}, {}},
        {0x3C, "Catalyst Temperature Bank 1 Sensor 1", "\u00B0C", 2, {One("\u00B0C", 2, 1, 10, -40, 1)}, {}},
        {0x3D, "Catalyst Temperature Bank 2 Sensor 1", "\u00B0C", 2, {One("\u00B0C", 2, 1, 10, -40, 1)}, {}},
        {0x3E, "Catalyst Temperature Bank 1 Sensor 2", "\u00B0C", 2, {One("\u00B0C", 2, 1, 10, -40, 1)}, {}},
        {0x3F, "Catalyst Temperature Bank 2 Sensor 2", "\u00B0C", 2, {One("\u00B0C", 2, 1, 10, -40, 1)}, {}},
        {0x41, "Monitor Status this Drive Cycle", "", 4, {}, DriveCycleMonitors},
        {0x42, "Control Module Voltage", "V", 2, {One("V", 2, 1, 1000, 0, 3)}, {}},
        {0x43, "Absolute Load Value", "%", 2, {One("%", 2, 100, 255, 0, 1)}, {}},
        {0x44, "Commanded Equivalence Ratio", "ratio", 2, {One("ratio", 2, 2, 65536, 0, 3)}, {}},
        {0x45, "Relative Throttle Position", "%", 1, {Percent()}, {}},
        {0x46, "Ambient Air Temperature", "\u00B0C", 1, {One("\u00B0C", 1, 1, 1, -40, 0)}, {}},
        {0x47, "Absolute Throttle Position B", "%", 1, {Percent()}, {}},
        {0x48, "Absolute Throttle Position C", "%", 1, {Percent()}, {}},
        {0x49, "Accelerator Pedal Position D", "%", 1, {Percent()}, {}},
        {0x4A, "Accelerator Pedal Position E", "%", 1, {Percent()}, {}},
        {0x4B, "Accelerator Pedal Position F", "%", 1, {Percent()}, {}},
        {0x4C, "Commanded Throttle Actuator", "%", 1, {Percent()}, {}},
        {0x4D, "Time Run with MIL on", "min", 2, {One("min", 2, 1, 1, 0, 0)}, {}},
        {0x4E, "Time since Trouble Codes Cleared", "min", 2, {One("min", 2, 1, 1, 0, 0)}, {}},
        {0x4F,
         "Maximum Values",
         "",
         4,
         {{"equivalence ratio", "ratio", 0, 1, 1, 1, 0, 0, -1, false},
          {"O2 sensor voltage", "V", 1, 1, 1, 1, 0, 0, -1, false},
          {"O2 sensor current", "mA", 2, 1, 1, 1, 0, 0, -1, false},
          {"intake manifold pressure", "kPa", 3, 1, 10, 1, 0, 0, -1, false}},
         {}},
        {0x50, "Maximum Air Flow Rate", "g/s", 4, {One("g/s", 1, 10, 1, 0, 0)}, {}},
        {0x51, "Fuel Type", "", 1, {}, FuelType},
        {0x52, "Ethanol Fuel Percentage", "%", 1, {Percent()}, {}},
        {0x53, "Absolute Evap. System Vapor Pressure", "kPa", 2, {One("kPa", 2, 1, 200, 0, 3)}, {}},
        {0x54, "Evap. System Vapor Pressure (wide range)", "Pa", 2, {One("Pa", 2, 1, 1, 0, 0, true)}, {}},
        {0x55,
         "Short Term Secondary O2 Trim - Bank 1 and 3",
         "",
         2,
         {Trim("bank 1", 0), Trim("bank 3", 1)},
         {}},
        {0x56,
         "Long Term Secondary O2 Trim - Bank 1 and 3",
         "",
         2,
         {Trim("bank 1", 0), Trim("bank 3", 1)},
         {}},
        {0x57,
         "Short Term Secondary O2 Trim - Bank 2 and 4",
         "",
         2,
         {Trim("bank 2", 0), Trim("bank 4", 1)},
         {}},
        {0x58,
         "Long Term Secondary O2 Trim - Bank 2 and 4",
         "",
         2,
         {Trim("bank 2", 0), Trim("bank 4", 1)},
         {}},
        {0x59, "Fuel Rail Absolute Pressure", "kPa", 2, {One("kPa", 2, 10, 1, 0, 0)}, {}},
        {0x5A, "Relative Accelerator Pedal Position", "%", 1, {Percent()}, {}},
        {0x5B, "Hybrid Battery Pack Remaining Life", "%", 1, {Percent()}, {}},
        {0x5C, "Engine Oil Temperature", "\u00B0C", 1, {One("\u00B0C", 1, 1, 1, -40, 0)}, {}},
        {0x5D, "Fuel Injection Timing", "\u00B0", 2, {One("\u00B0", 2, 1, 128, -210, 2)}, {}},
        {0x5E, "Engine Fuel Rate", "L/h", 2, {One("L/h", 2, 1, 20, 0, 2)}, {}},
        {0x61, "Driver's Demand Engine - Percent Torque", "%", 1, {Torque("", 0)}, {}},
        {0x62, "Actual Engine - Percent Torque", "%", 1, {Torque("", 0)}, {}},
        {0x63, "Engine Reference Torque", "Nm", 2, {One("Nm", 2, 1, 1, 0, 0)}, {}},
        {0x64,
         "Engine Percent Torque Data",
         "",
         5,
         {Torque("idle", 0), Torque("point 1", 1), Torque("point 2", 2), Torque("point 3", 3),
          Torque("point 4", 4)},
         {}},
        {0x65, "Auxiliary Input / Output", "", 2, {}, AuxiliaryInputs},
        {0x66,
         "Mass Air Flow Sensor",
         "",
         5,
         {{"sensor A", "g/s", 1, 2, 1, 32, 0, 2, 0, false}, {"sensor B", "g/s", 3, 2, 1, 32, 0, 2, 1, false}},
         {}},
        {0x67,
         "Engine Coolant Temperature Sensors",
         "",
         3,
         {Celsius("sensor 1", 1, 0), Celsius("sensor 2", 2, 1)},
         {}},
        {0x68,
         "Intake Air Temperature Sensors",
         "",
         7,
         {Celsius("bank 1 sensor 1", 1, 0), Celsius("bank 1 sensor 2", 2, 1),
          Celsius("bank 1 sensor 3", 3, 2), Celsius("bank 2 sensor 1", 4, 3),
          Celsius("bank 2 sensor 2", 5, 4), Celsius("bank 2 sensor 3", 6, 5)},
         {}},
        {0x69,
         "Commanded EGR and EGR Error",
         "",
         7,
         {Percent("commanded EGR A", 1, 0), Percent("actual EGR A", 2, 1), Trim("EGR A error", 3, 2),
          Percent("commanded EGR B", 4, 3), Percent("actual EGR B", 5, 4), Trim("EGR B error", 6, 5)},
         {}},
        {0x6A,
         "Commanded Diesel Intake Air Flow Control and Relative Position",
         "",
         5,
         {Percent("commanded A", 1, 0), Percent("relative A", 2, 1), Percent("commanded B", 3, 2),
          Percent("relative B", 4, 3)},
         {}},
        {0x6C,
         "Commanded Throttle Actuator Control and Relative Throttle Position",
         "",
         5,
         {Percent("commanded A", 1, 0), Percent("relative A", 2, 1), Percent("commanded B", 3, 2),
          Percent("relative B", 4, 3)},
         {}},
        {0x6F,
         "Turbocharger Compressor Inlet Pressure",
         "",
         3,
         {{"sensor A", "kPa", 1, 1, 1, 1, 0, 0, 0, false}, {"sensor B", "kPa", 2, 1, 1, 1, 0, 0, 1, false}},
         {}},
        {0x70,
         "Boost Pressure Control",
         "",
         10,
         {{"commanded A", "kPa", 1, 2, 0.03125, 1, 0, 1, 0, false},
          {"actual A", "kPa", 3, 2, 0.03125, 1, 0, 1, 1, false},
          {"commanded B", "kPa", 5, 2, 0.03125, 1, 0, 1, 2, false},
          {"actual B", "kPa", 7, 2, 0.03125, 1, 0, 1, 3, false}},
         {}},
        {0x73,
         "Exhaust Pressure",
         "",
         5,
         {{"bank 1", "kPa", 1, 2, 1, 100, 0, 2, 0, false}, {"bank 2", "kPa", 3, 2, 1, 100, 0, 2, 1, false}},
         {}},
        {0x7F,
         "Engine Run Time",
         "",
         13,
         {{"total", "s", 1, 4, 1, 1, 0, 0, 0, false},
          {"idle", "s", 5, 4, 1, 1, 0, 0, 1, false},
          {"with PTO", "s", 9, 4, 1, 1, 0, 0, 2, false}},
         {}},
        {0x84, "Manifold Surface Temperature", "\u00B0C", 1, {One("\u00B0C", 1, 1, 1, -40, 0)}, {}},
        {0x8D, "Throttle Position G", "%", 1, {Percent()}, {}},
        {0x8E, "Engine Friction - Percent Torque", "%", 1, {Torque("", 0)}, {}},
        {0xA2, "Cylinder Fuel Rate", "mg/stroke", 2, {One("mg/stroke", 2, 1, 32, 0, 2)}, {}},
        {0xA4, "Transmission Actual Gear", "", 4, {}, ActualGear},
        {0xA5,
         "Commanded Diesel Exhaust Fluid Dosing",
         "",
         4,
         {{"dosing", "%", 1, 1, 1, 2, 0, 1, 0, false}},
         {}},
        {0xA6, "Odometer", "km", 4, {One("km", 4, 1, 10, 0, 1)}, {}},
    };
    return rows;
}

}  // namespace

namespace {

// The names of SAE J1979 for the PIDs whose bytes are shown as they came.
const std::map<int, const char*> kRawNames{
    {0x5F, "Emission Requirements"},
    {0x6B, "Exhaust Gas Recirculation Temperature"},
    {0x6D, "Fuel Pressure Control System"},
    {0x6E, "Injection Pressure Control System"},
    {0x71, "Variable Geometry Turbo Control"},
    {0x72, "Wastegate Control"},
    {0x74, "Turbocharger RPM"},
    {0x75, "Turbocharger Temperature A"},
    {0x76, "Turbocharger Temperature B"},
    {0x77, "Charge Air Cooler Temperature"},
    {0x78, "Exhaust Gas Temperature Bank 1"},
    {0x79, "Exhaust Gas Temperature Bank 2"},
    {0x7A, "Diesel Particulate Filter Bank 1"},
    {0x7B, "Diesel Particulate Filter Bank 2"},
    {0x7C, "Diesel Particulate Filter Temperature"},
    {0x7D, "NOx NTE Control Area Status"},
    {0x7E, "PM NTE Control Area Status"},
    {0x81, "Engine Run Time for AECD #1-#5"},
    {0x82, "Engine Run Time for AECD #6-#10"},
    {0x83, "NOx Sensor"},
    {0x85, "NOx Reagent System"},
    {0x86, "Particulate Matter Sensor"},
    {0x87, "Intake Manifold Absolute Pressure A and B"},
    {0x88, "SCR Induce System"},
    {0x89, "Run Time for AECD #11-#15"},
    {0x8A, "Run Time for AECD #16-#20"},
    {0x8B, "Diesel Aftertreatment"},
    {0x8C, "O2 Sensor (Wide Range)"},
    {0x8F, "PM Sensor Bank 1 and 2"},
    {0x90, "WWH-OBD Vehicle OBD System Information"},
    {0x91, "WWH-OBD ECU OBD System Information"},
    {0x92, "Fuel System Control"},
    {0x93, "WWH-OBD Vehicle OBD Counters Support"},
    {0x94, "NOx Warning and Inducement System"},
    {0x98, "Exhaust Gas Temperature Sensor Bank 1"},
    {0x99, "Exhaust Gas Temperature Sensor Bank 2"},
    {0x9A, "Hybrid/EV Vehicle System Data"},
    {0x9B, "Diesel Exhaust Fluid Sensor Data"},
    {0x9C, "O2 Sensor Data"},
    {0x9D, "Engine Fuel Rate (engine and vehicle)"},
    {0x9E, "Engine Exhaust Flow Rate"},
    {0x9F, "Fuel System Percentage Use"},
    {0xA1, "NOx Sensor Corrected Data"},
    {0xA3, "Evap System Vapor Pressure (A and B)"},
    {0xA7, "NOx Sensor Concentration Sensors 3 and 4"},
    {0xA8, "NOx Sensor Corrected Data Sensors 3 and 4"},
    {0xA9, "ABS Disable Switch State"},
    {0xC3, "Drive Condition and Engine Speed"},
    {0xC4, "Engine Idle and Stop Request"},
};

// The texts of the rows from $21 on live as long as the table.
std::deque<QString>& RowTexts() {
    static std::deque<QString> texts;
    return texts;
}
const QString* Keep(const QString& text) {
    RowTexts().push_back(text);
    return &RowTexts().back();
}

std::array<TPidInfo, kLastPid> BuildPidTable() {
    std::array<TPidInfo, kLastPid> table{};
    for (std::size_t i = 0; i < kFirstPids.size(); ++i) table[i] = kFirstPids[i];
    for (int pid = 0x21; pid <= kLastPid; ++pid) {
        TPidInfo& row = table[static_cast<std::size_t>(pid - 1)];
        row.Pid = pid;
        row.Listed = true;
        if (pid % 0x20 == 0) {
            const QString range = QStringLiteral("%1-%2").arg(PidHex(pid + 1), PidHex(pid + 0x20));
            row.Name = Keep(QStringLiteral("PIDs Supported ") + range);
            row.Unit = Keep(QString());
            row.Listed = false;
            row.DataBytes = 4;
            row.Decode = BitmapAt(pid);
            continue;
        }
        const auto raw = kRawNames.find(pid);
        row.Name =
            Keep(raw != kRawNames.end() ? QString::fromLatin1(raw->second)
                                        : QStringLiteral("PID %1 (no public layout)").arg(PidHex(pid)));
        row.Unit = Keep(QString());
        row.Raw = true;
        row.Decode = RawBytes;
    }
    // SAE J1979 $24-$2B and $34-$3B: the wide-band sensors 1 to 8, the
    // equivalence ratio (AB * 2 / 65536) with the voltage (CD * 8 / 65536)
    // or the current (CD / 256 - 128 mA).
    for (int n = 0; n < 8; ++n) {
        const TValuePart lambda{QStringLiteral("lambda"), QString(), 0, 2, false, 2, 65536, 0, 3, -1};
        for (const bool current : {false, true}) {
            TPidInfo& row = table[static_cast<std::size_t>((current ? 0x34 : 0x24) + n - 1)];
            row.Name = Keep(QStringLiteral("O2 Sensor %1 Equivalence Ratio and %2")
                                .arg(n + 1)
                                .arg(current ? QStringLiteral("Current") : QStringLiteral("Voltage")));
            row.DataBytes = 4;
            row.Raw = false;
            row.Parts = {lambda, current ? TValuePart{QStringLiteral("current"), QStringLiteral("mA"), 2, 2,
                                                      false, 1, 256, -128, 3, -1}
                                         : TValuePart{QStringLiteral("voltage"), QStringLiteral("V"), 2, 2,
                                                      false, 8, 65536, 0, 3, -1}};
            row.Decode = PartsDecoder(row.Parts);
        }
    }
    for (const TNewRow& given : NewRows()) {
        TPidInfo& row = table[static_cast<std::size_t>(given.pid - 1)];
        row.Name = Keep(QString::fromUtf8(given.name));
        row.Unit = Keep(QString::fromUtf8(given.unit));
        row.DataBytes = given.bytes;
        row.Raw = false;
        row.Parts.clear();
        for (const TPartRow& p : given.parts)
            row.Parts.push_back({QString::fromUtf8(p.caption), QString::fromUtf8(p.unit), p.byte, p.size,
                                 p.isSigned, p.mul, p.div, p.offset, p.decimals, p.supportBit});
        row.Decode = given.decode ? given.decode : PartsDecoder(row.Parts);
    }
    return table;
}

thread_local QString decodeFailure;

}  // namespace

const std::array<TPidInfo, kLastPid>& PidTable() {
    static const std::array<TPidInfo, kLastPid> table = BuildPidTable();
    return table;
}

QString DecodeFailure() {
    return decodeFailure;
}

void InitSensorTable(TSensorTable& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TPidInfo& info = PidTable()[i];
        TSensorData& row = table[i];
        row.PID = info.Pid;
        row.PIDText = QStringLiteral("%1").arg(info.Pid, 2, 16, QLatin1Char('0')).toUpper().left(2);
        row.Name = info.Name->left(127);
        row.Unit = ShownUnit(info.Pid, *info.Unit).left(10);
        // Never read: shown empty, so that no start value passes for a measurement.
        row.Value.clear();
        row.Listed = info.Listed;
        row.Enabled = false;
        row.Supported = false;
    }
}

void CopySupportedPids(const TSupportedPids& supported, TSensorTable& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].Supported = supported[static_cast<int>(i)];
        // Enabled is overwritten as well, so whatever a row held there before is lost with each
        // new bitmap.
        table[i].Enabled = supported[static_cast<int>(i)];
    }
}

QString DecodePidValue(int pid, const QString& reply, int firstPos) {
    decodeFailure.clear();
    if (pid < 1 || pid > static_cast<int>(PidTable().size())) {
        return strError;
    }
    const TPidInfo& row = PidTable()[static_cast<std::size_t>(pid - 1)];
    if (row.Decode == nullptr)
        return strError;
    // From $1E on an answer of another length is not the PID's layout: its
    // bytes would be read as the wrong numbers, or not be there.
    const qsizetype digits = reply.size() - (firstPos - 1);
    if (pid >= 0x1E && row.DataBytes > 0 && digits != 2 * row.DataBytes) {
        decodeFailure = QStringLiteral("the answer carries %1 data bytes, PID %2 has %3")
                            .arg(digits < 0 ? 0 : (digits + 1) / 2)
                            .arg(PidHex(pid))
                            .arg(row.DataBytes);
        return strError;
    }
    const auto hexDigit = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    if (pid >= 0x1E && (digits < 0 || digits % 2 != 0 ||
                        !std::all_of(reply.cbegin() + (firstPos - 1), reply.cend(), hexDigit))) {
        decodeFailure = QStringLiteral("the answer \"%1\" is not whole hex bytes").arg(reply);
        return strError;
    }
    // Decoded in metric units; shown in the units chosen.
    return ShownValue(pid, row.Decode(TDataBytes(reply, firstPos)), *row.Unit);
}

QString ShownPidValue(int pid, const QString& metricText) {
    if (pid < 1 || pid > static_cast<int>(PidTable().size()))
        return metricText;
    const TPidInfo& row = PidTable()[static_cast<std::size_t>(pid - 1)];
    if (!row.Unit->isEmpty())
        return ShownValue(pid, metricText, *row.Unit);
    // "caption number unit, caption number unit", as PartsDecoder writes it.
    QStringList pieces = metricText.split(QStringLiteral(", "));
    for (QString& piece : pieces) {
        const TValuePart* found = nullptr;
        for (const TValuePart& part : row.Parts)
            if (!part.Caption.isEmpty() && piece.startsWith(part.Caption + QLatin1Char(' ')) &&
                (found == nullptr || part.Caption.size() > found->Caption.size()))
                found = &part;
        if (found == nullptr || found->Unit.isEmpty())
            continue;
        const QString rest = piece.mid(found->Caption.size() + 1);
        const QString number = rest.section(QLatin1Char(' '), 0, 0);
        if (rest != number + QLatin1Char(' ') + found->Unit)
            continue;
        piece = found->Caption + QLatin1Char(' ') + ShownValue(0, number, found->Unit) + QLatin1Char(' ') +
                ShownUnit(0, found->Unit);
    }
    return pieces.join(QStringLiteral(", "));
}

QString ShownPidUnit(int pid) {
    if (pid < 1 || pid > static_cast<int>(PidTable().size()))
        return {};
    const TPidInfo& row = PidTable()[static_cast<std::size_t>(pid - 1)];
    return ShownUnit(row.Pid, *row.Unit).left(10);
}

void ShowUnitsIn(TSensorTable& table) {
    std::lock_guard guard(SensorValueLock());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QString unit = ShownUnit(PidTable()[i].Pid, *PidTable()[i].Unit).left(10);
        // A value read in the other units would pass for one in these.
        if (table[i].Unit != unit)
            table[i].Value.clear();
        table[i].Unit = unit;
    }
}

bool NoteOtherAnswers(const QString& request, int pid, const QString& shown, const TAnswers& answers,
                      qsizetype source, int firstPos) {
    if (answers.Messages.size() < 2)
        return false;
    QStringList values{shown};
    for (qsizetype i = 0; i < answers.Messages.size(); ++i) {
        if (i == source)
            continue;
        try {
            values << DecodePidValue(pid, answers.Messages[i], firstPos);
        } catch (const EConvertError&) {
            values << answers.Messages[i];
        }
    }
    NoteDifferentValues(request, values, answers.Senders);
    const bool senderKnown = std::any_of(answers.Senders.cbegin(), answers.Senders.cend(),
                                         [](const QString& sender) { return !sender.isEmpty(); });
    return !senderKnown && values.count(values.first()) != values.size();
}

namespace {
thread_local QString lastValueRemark;
thread_local QString lastValueAnswer;
}  // namespace

QString LastValueRemark() {
    return lastValueRemark;
}

QString LastValueAnswer() {
    return lastValueAnswer;
}

QString EngineAloneValue(const QString& request, int pid, const QString& code, int firstPos,
                         QString* reason) {
    const std::optional<TElmReply> reply = ExchangeEngineAlone(request);
    if (!reply) {
        *reason = QStringLiteral(
            "several ECUs answer with different values and the interface gives no headers "
            "to tell the engine's");
        return strError;
    }
    const TAnswers answers = AnswersTo(SplitReplyInUse(reply->Lines), code);
    if (answers.Messages.size() != 1) {
        *reason = answers.Messages.isEmpty()
                      ? QStringLiteral(
                            "several ECUs answer with different values and the engine alone did not "
                            "answer")
                      : QStringLiteral(
                            "several ECUs answer with different values, also with the interface "
                            "hearing the engine alone");
        return strError;
    }
    lastValueAnswer = answers.Messages.first();
    const QString value = DecodePidValue(pid, answers.Messages.first(), firstPos);
    WriteLogEvent(QStringLiteral(" - %1: the engine's value, heard alone: %2").arg(request, value.trimmed()));
    return value;
}

namespace {

// "7F0112" as the chip printed it, "7F 01 12".
QString spacedBytes(const QString& digits) {
    QStringList bytes;
    for (qsizetype i = 0; i < digits.size(); i += 2) bytes << digits.mid(i, 2);
    return bytes.join(QLatin1Char(' '));
}

}  // namespace

void ReadPidValue(std::int64_t serviceNumber, const QString& service, const QString& pid,
                  const QString& frame, QString& value, QString* failure) {
    value = strError;
    lastValueRemark.clear();
    lastValueAnswer.clear();
    QString why;
    struct TSayWhy {
        QString& why;
        QString* failure;
        ~TSayWhy() {
            if (failure)
                *failure = why;
        }
    } sayWhy{why, failure};
    if (HexToInt(service) != serviceNumber) {
        return;
    }
    const std::int64_t n = HexToInt(pid);
    if (n == 0) {
        value = strNotAvailable;
        return;
    }
    if (n < 1 || n > kLastPid || PidTable()[static_cast<std::size_t>(n - 1)].Decode == nullptr) {
        return;
    }
    // The value comes from the engine's answer (ValueSourceIndex), and of a
    // freeze frame this frame's: an answer for another frame is not taken.
    const QString request = service + pid + frame;
    const TElmReply reply = ExchangeObd(request);
    const TEcuMessages split = SplitReplyInUse(reply.Lines);
    const TAnswers answers = AnswersTo(split, QLatin1Char('4') + service.mid(1, 1) + pid + frame);
    // Never another ECU's value when the one it comes from failed.
    const qsizetype source = ValueSourceOf(split, answers, service, static_cast<int>(n), why);
    if (source < 0) {
        const QString refused = FirstAnswer(split.Messages, QStringLiteral("7F") + service);
        if (why.isEmpty() && !reply.IsOk())
            why = FailedReplyText(reply);
        else if (why.isEmpty() && !refused.isEmpty())
            why = QStringLiteral("negative response %1").arg(spacedBytes(refused));
        else if (why.isEmpty() && split.Unread > 0)
            why = strCutShort.arg(split.FirstUnread);
        else if (why.isEmpty())
            why = strNoAnswerForPid;
        return;
    }
    const int firstPos = frame.isEmpty() ? 5 : 7;
    lastValueAnswer = answers.Messages[source];
    value = DecodePidValue(static_cast<int>(n), answers.Messages[source], firstPos);
    if (!DecodeFailure().isEmpty()) {
        lastValueRemark = DecodeFailure();
        return;
    }
    // Behind an ELM327 without headers the first answer may be another
    // ECU's; the ELM323 keeps showing it, with the log's word.
    if (NoteOtherAnswers(request, static_cast<int>(n), value, answers, source, firstPos) &&
        ChipFamily == TChipFamily::Elm327) {
        // The first answer is not the value's any more, whatever comes of the engine alone.
        lastValueAnswer.clear();
        value =
            EngineAloneValue(request, static_cast<int>(n), QLatin1Char('4') + service.mid(1, 1) + pid + frame,
                             firstPos, &lastValueRemark);
    }
}

void TMode01::ReadCurrentData(const QString& service, const QString& pid, QString& value) {
    ReadPidValue(1, service, pid, QString(), value, &ValueFailure);
}
