#include "j1979/MonitorTests.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <optional>

#include "j1979/EcuMessages.h"
#include "j1979/EcuSenders.h"
#include "j1979/ServiceObjects.h"
#include "j1979/Units.h"
#include "j1979/const_str.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"

namespace {

// Upper case matters: the result also builds the response codes that replies are compared with,
// and BytesOf takes no lower-case digits. Only the low byte is kept, so 0x105 would give "05".
QString Hex2(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// The bytes of a message of whole hex digits; nothing for any other text.
std::optional<QByteArray> BytesOf(const QString& message) {
    if (message.isEmpty() || message.size() % 2 != 0) {
        return std::nullopt;
    }
    // Checked by hand because QByteArray::fromHex skips characters that are not hex digits. A
    // garbled text would come out shorter, with the later bytes moved to wrong positions.
    for (const QChar c : message) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return std::nullopt;
        }
    }
    return QByteArray::fromHex(message.toLatin1());
}

// char may be signed, so without the cast a byte such as 0x90 could come out as -112. The index is
// not checked; callers test the size first.
int ByteAt(const QByteArray& bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

// High byte first: 0x01 0x2C gives 300. The result is unsigned, 0 to 65535; SignedWhere applies a
// sign where the scaling ID asks for one.
int WordAt(const QByteArray& bytes, qsizetype i) {
    return ByteAt(bytes, i) << 8 | ByteAt(bytes, i + 1);
}

// Placeholder for a test whose result could not be had, so that it stays visible in the list. No
// verdict is set here, and Note carries the reason to show.
TMonitorTest NotRead(int service, const QString& monitor, const QString& test, const QString& why) {
    TMonitorTest t;
    t.Service = service;
    t.Monitor = monitor;
    t.Test = test;
    t.Read = false;
    t.Value = strTestNotRead;
    t.Note = why;
    return t;
}

TTestVerdict Judge(bool pass) {
    return pass ? TTestVerdict::Pass : TTestVerdict::Fail;
}

const QString strWrongLength = QStringLiteral("a reply of the wrong length");
// The note of a result whose unit and scaling only its maker knows.
const QString kRawValues = QStringLiteral("scaled by the manufacturer: raw values");
// MID, TID, unit and scaling ID, value, minimum, maximum.
constexpr qsizetype kCanRecord = 9;

// ---- service $05 ----

struct TO2TestRow {
    const char* name;
    double scale;  // per bit
    const char* unit;
    // Digits after the point, enough to show one step of scale: 0.005 needs three, 0.04 needs two.
    int decimals;
    bool constant;  // a threshold the ECU uses, not a result
};

// TIDs $01 to $0A of SAE J1979.
constexpr std::array<TO2TestRow, 10> kO2Tests{{
    {"Rich to lean sensor threshold voltage", 0.005, "V", 3, true},
    {"Lean to rich sensor threshold voltage", 0.005, "V", 3, true},
    {"Low sensor voltage for switch time calculation", 0.005, "V", 3, true},
    {"High sensor voltage for switch time calculation", 0.005, "V", 3, true},
    {"Rich to lean sensor switch time", 0.004, "s", 3, false},
    {"Lean to rich sensor switch time", 0.004, "s", 3, false},
    {"Minimum sensor voltage for test cycle", 0.005, "V", 3, false},
    {"Maximum sensor voltage for test cycle", 0.005, "V", 3, false},
    {"Time between sensor transitions", 0.04, "s", 2, false},
    {"Sensor period", 0.04, "s", 2, false},
}};

// A test without a standard name.
QString UnnamedTest(int tid) {
    return QStringLiteral("Test $%1").arg(Hex2(tid));
}

QString O2TestName(int tid) {
    if (tid >= 1 && tid <= static_cast<int>(kO2Tests.size())) {
        return QString::fromLatin1(kO2Tests[static_cast<std::size_t>(tid - 1)].name);
    }
    return UnnamedTest(tid);
}

// ---- service $06 on CAN ----

// The unit-and-scaling IDs of SAE J1979 (its appendix for service $06, the
// same as ISO 15031-5): $01-$41 unsigned, $81-$FE two's complement, as far as
// the published table defines them. $3C is 0.1 us a bit.
constexpr TUnitScalingRow kUnitScalings[] = {
    {0x01, 1, 0, "", 0, false},
    {0x02, 0.1, 0, "", 1, false},
    {0x03, 0.01, 0, "", 2, false},
    {0x04, 0.001, 0, "", 3, false},
    {0x05, 0.0000305, 0, "", 4, false},
    {0x06, 0.000305, 0, "", 4, false},
    {0x07, 0.25, 0, "rpm", 2, false},
    {0x08, 0.01, 0, "km/h", 2, false},
    {0x09, 1, 0, "km/h", 0, false},
    {0x0A, 0.122, 0, "mV", 1, false},
    {0x0B, 0.001, 0, "V", 3, false},
    {0x0C, 0.01, 0, "V", 2, false},
    {0x0D, 0.00390625, 0, "mA", 3, false},
    {0x0E, 0.001, 0, "A", 3, false},
    {0x0F, 0.01, 0, "A", 2, false},
    {0x10, 1, 0, "ms", 0, false},
    {0x11, 100, 0, "ms", 0, false},
    {0x12, 1, 0, "s", 0, false},
    {0x13, 1, 0, "mOhm", 0, false},
    {0x14, 1, 0, "Ohm", 0, false},
    {0x15, 1, 0, "kOhm", 0, false},
    {0x16, 0.1, -40, "\u00B0C", 1, false},
    {0x17, 0.01, 0, "kPa", 2, false},
    {0x18, 0.0117, 0, "kPa", 2, false},
    {0x19, 0.079, 0, "kPa", 1, false},
    {0x1A, 1, 0, "kPa", 0, false},
    {0x1B, 10, 0, "kPa", 0, false},
    {0x1C, 0.01, 0, "\u00B0", 2, false},
    {0x1D, 0.5, 0, "\u00B0", 1, false},
    {0x1E, 0.0000305, 0, "lambda", 4, false},
    {0x1F, 0.05, 0, "A/F ratio", 2, false},
    {0x20, 0.00390625, 0, "ratio", 3, false},
    {0x21, 1, 0, "mHz", 0, false},
    {0x22, 1, 0, "Hz", 0, false},
    {0x23, 1, 0, "kHz", 0, false},
    {0x24, 1, 0, "counts", 0, false},
    {0x25, 1, 0, "km", 0, false},
    {0x26, 0.1, 0, "mV/ms", 1, false},
    {0x27, 0.01, 0, "g/s", 2, false},
    {0x28, 1, 0, "g/s", 0, false},
    {0x29, 0.25, 0, "Pa/s", 2, false},
    {0x2A, 0.001, 0, "kg/h", 3, false},
    {0x2B, 1, 0, "switches", 0, false},
    {0x2C, 0.01, 0, "g/cyl", 2, false},
    {0x2D, 0.01, 0, "mg/stroke", 2, false},
    {0x2E, 1, 0, "", 0, false, true},
    {0x2F, 0.01, 0, "%", 2, false},
    {0x30, 0.001526, 0, "%", 3, false},
    {0x31, 0.001, 0, "L", 3, false},
    {0x32, 0.0007747, 0, "mm", 4, false},  // 0.0000305 inch
    {0x33, 0.00024414, 0, "lambda", 4, false},
    {0x34, 1, 0, "min", 0, false},
    {0x35, 10, 0, "ms", 0, false},
    {0x36, 0.01, 0, "g", 2, false},
    {0x37, 0.1, 0, "g", 1, false},
    {0x38, 1, 0, "g", 0, false},
    {0x39, 0.01, -327.68, "%", 2, false},
    {0x3A, 0.001, 0, "g", 3, false},
    {0x3B, 0.0001, 0, "g", 4, false},
    {0x3C, 0.1, 0, "\u00B5s", 1, false},
    {0x3D, 0.01, 0, "mA", 2, false},
    {0x3E, 0.00006103516, 0, "mm\u00B2", 5, false},
    {0x3F, 0.01, 0, "L", 2, false},
    {0x40, 1, 0, "ppm", 0, false},
    {0x41, 0.01, 0, "\u00B5A", 2, false},
    {0x81, 1, 0, "", 0, true},
    {0x82, 0.1, 0, "", 1, true},
    {0x83, 0.01, 0, "", 2, true},
    {0x84, 0.001, 0, "", 3, true},
    {0x85, 0.0000305, 0, "", 4, true},
    {0x86, 0.000305, 0, "", 4, true},
    {0x87, 1, 0, "ppm", 0, true},
    {0x8A, 0.122, 0, "mV", 1, true},
    {0x8B, 0.001, 0, "V", 3, true},
    {0x8C, 0.01, 0, "V", 2, true},
    {0x8D, 0.00390625, 0, "mA", 3, true},
    {0x8E, 0.001, 0, "A", 3, true},
    {0x90, 1, 0, "ms", 0, true},
    {0x96, 0.1, 0, "\u00B0C", 1, true},
    {0x99, 0.1, 0, "kPa", 1, true},
    {0x9C, 0.01, 0, "\u00B0", 2, true},
    {0x9D, 0.5, 0, "\u00B0", 1, true},
    {0xA8, 1, 0, "g/s", 0, true},
    {0xA9, 0.25, 0, "Pa/s", 2, true},
    {0xAD, 0.01, 0, "mg/stroke", 2, true},
    {0xAE, 0.1, 0, "mg/stroke", 1, true},
    {0xAF, 0.01, 0, "%", 2, true},
    {0xB0, 0.003052, 0, "%", 3, true},
    {0xB1, 2, 0, "mV/s", 0, true},
    {0xFC, 0.01, 0, "kPa", 2, true},
    {0xFD, 0.001, 0, "kPa", 3, true},
    {0xFE, 0.25, 0, "Pa", 2, true},
};

const TUnitScalingRow* UnitScalingOf(int id) {
    const auto* row = std::lower_bound(std::begin(kUnitScalings), std::end(kUnitScalings), id,
                                       [](const TUnitScalingRow& r, int key) { return r.Id < key; });
    return row != std::end(kUnitScalings) && row->Id == id ? row : nullptr;
}

// The raw number as the comparison and the scaling take it.
int RawNumber(const TUnitScalingRow& row, int raw) {
    return row.Signed && raw >= 0x8000 ? raw - 0x10000 : raw;
}

struct TMidName {
    // Both ends of the range belong to it; a row for a single ID repeats the same number.
    int first;
    int last;
    const char* name;  // %1: the number within the range (bank, cylinder, ...)
};

// The ranges do not overlap, so the order of the rows does not matter. Oxygen sensors and their
// heaters are missing on purpose: MonitorName computes their names from the ID.
constexpr TMidName kMidNames[] = {
    {0x21, 0x24, "Catalyst Monitor Bank %1"},
    {0x31, 0x34, "EGR Monitor Bank %1"},
    {0x35, 0x38, "VVT Monitor Bank %1"},
    {0x39, 0x39, "EVAP Monitor (Cap Off / 0.150\")"},
    {0x3A, 0x3A, "EVAP Monitor (0.090\")"},
    {0x3B, 0x3B, "EVAP Monitor (0.040\")"},
    {0x3C, 0x3C, "EVAP Monitor (0.020\")"},
    {0x3D, 0x3D, "Purge Flow Monitor"},
    {0x61, 0x64, "Heated Catalyst Monitor Bank %1"},
    {0x71, 0x74, "Secondary Air Monitor %1"},
    {0x81, 0x84, "Fuel System Monitor Bank %1"},
    {0x85, 0x86, "Boost Pressure Control Monitor Bank %1"},
    {0x90, 0x91, "NOx Adsorber Monitor Bank %1"},
    {0x98, 0x99, "NOx Catalyst Monitor Bank %1"},
    {0xA1, 0xA1, "Misfire Monitor General Data"},
    {0xA2, 0xAD, "Misfire Cylinder %1 Data"},
    {0xB0, 0xB1, "PM Filter Monitor Bank %1"},
};

// Standard test IDs of service $06 on CAN after $01 to $0A, which are those of
// service $05 (kO2Tests).
constexpr std::array<const char*, 2> kMoreTestNames{
    "EWMA misfire counts for last ten driving cycles",
    "Misfire counts for last/current driving cycles",
};

// Both numbers count from 1. O2SensorsOf and MonitorName share this text, so a sensor is named
// alike in the results of both services.
QString O2SensorName(int bank, int sensor) {
    return QStringLiteral("O2 Sensor Bank %1 - Sensor %2").arg(bank).arg(sensor);
}

// The records of a CAN service $06 message: "46", then MID, TID, unit and
// scaling ID, value, minimum and maximum (nine bytes) for each test. A
// record of another MID is no answer to this request: it is left out and
// logged.
QList<TMonitorTest> DecodeCanRecords(const QByteArray& bytes, int mid, const QString& sender) {
    QList<TMonitorTest> tests;
    for (qsizetype at = 1; at + kCanRecord <= bytes.size(); at += kCanRecord) {
        if (ByteAt(bytes, at) != mid) {
            if (LogFileIsOpen()) {
                WriteLogEvent(QStringLiteral(" - 06%1: a record of MID $%2%3 discarded: %4")
                                  .arg(Hex2(mid), Hex2(ByteAt(bytes, at)),
                                       sender.isEmpty() ? QString() : QStringLiteral(" from ") + sender,
                                       QString::fromLatin1(bytes.mid(at, kCanRecord).toHex(' ').toUpper())));
            }
            continue;
        }
        const int tid = ByteAt(bytes, at + 1);
        const int uas = ByteAt(bytes, at + 2);
        const int rawValue = WordAt(bytes, at + 3);
        const int rawMinimum = WordAt(bytes, at + 5);
        const int rawMaximum = WordAt(bytes, at + 7);
        TMonitorTest t;
        t.Monitor = MonitorName(mid);
        t.Test = TestName(tid);
        t.Ecu = sender;
        if (rawValue == 0 && rawMinimum == 0 && rawMaximum == 0) {
            // Zeros are no measurement: the test has not run since the clear.
            t.Completed = false;
            t.Value = strTestNotCompleted;
            t.Note = QStringLiteral(
                "value, minimum and maximum all zero: the test has not completed since the "
                "codes were cleared");
            tests.append(t);
            continue;
        }
        const TUnitScalingRow* row = UnitScalingOf(uas);
        if (row == nullptr) {
            // Whether the numbers are signed, and in what unit, is not known:
            // neither is the outcome.
            TMonitorTest unread = NotRead(
                6, t.Monitor, t.Test,
                QStringLiteral("unknown unit and scaling ID $%1: raw value %2, minimum %3, maximum %4")
                    .arg(Hex2(uas))
                    .arg(rawValue)
                    .arg(rawMinimum)
                    .arg(rawMaximum));
            unread.Ecu = sender;
            tests.append(unread);
            continue;
        }
        t.Value = ScaleTestValue(uas, rawValue).Text;
        t.Minimum = ScaleTestValue(uas, rawMinimum).Text;
        t.Maximum = ScaleTestValue(uas, rawMaximum).Text;
        t.Unit = ScaleTestValue(uas, rawValue).Unit;
        const int v = RawNumber(*row, rawValue);
        t.Verdict = Judge(RawNumber(*row, rawMinimum) <= v && v <= RawNumber(*row, rawMaximum));
        tests.append(t);
    }
    return tests;
}

// The one entry of a service $06 ID whose answer did not come whole: on CAN
// the MID's tests, off CAN the TID's result.
TMonitorTest TestsNotRead(int id, TReplyLayout layout, const QString& why) {
    if (layout == TReplyLayout::Can)
        return NotRead(6, MonitorName(id), QStringLiteral("all tests"), why);
    return NotRead(6, UnnamedTest(id), QStringLiteral("result"), why);
}

TMonitorTest DecodeKLineResult(const QByteArray& bytes, int tid) {
    TMonitorTest t;
    const int component = ByteAt(bytes, 2);
    t.Monitor = UnnamedTest(tid);
    t.Test = QStringLiteral("Component $%1").arg(Hex2(component & 0x7F));
    const int value = WordAt(bytes, 3);
    const int limit = WordAt(bytes, 5);
    t.Value = QString::number(value);
    // Bit 7 of the component ID: the limit is a minimum; clear, a maximum.
    const bool minimum = (component & 0x80) != 0;
    (minimum ? t.Minimum : t.Maximum) = QString::number(limit);
    t.Verdict = Judge(minimum ? value >= limit : value <= limit);
    t.Note = kRawValues;
    return t;
}

}  // namespace

int TMonitorTests::Count(TTestVerdict verdict) const {
    int n = 0;
    for (const TMonitorTest& t : Tests) {
        n += t.Verdict == verdict ? 1 : 0;
    }
    return n;
}

int TMonitorTests::NotReadCount() const {
    return static_cast<int>(
        std::count_if(Tests.begin(), Tests.end(), [](const TMonitorTest& t) { return !t.Read; }));
}

int TMonitorTests::NotCompletedCount() const {
    return static_cast<int>(std::count_if(Tests.begin(), Tests.end(),
                                          [](const TMonitorTest& t) { return t.Read && !t.Completed; }));
}

QString ResultText(const TMonitorTest& test) {
    if (!test.Read)
        return strTestNotRead;
    if (!test.Completed)
        return strTestNotCompleted;
    return VerdictText(test.Verdict);
}

QString MonitorTestsCounts(const TMonitorTests& tests) {
    QString text = QStringLiteral("%1 passed, %2 failed")
                       .arg(tests.Count(TTestVerdict::Pass))
                       .arg(tests.Count(TTestVerdict::Fail));
    if (const int n = tests.NotCompletedCount(); n > 0)
        text += QStringLiteral(", %1 not completed").arg(n);
    if (const int n = tests.NotReadCount(); n > 0)
        text += QStringLiteral(", %1 not read").arg(n);
    return text;
}

QString VerdictText(TTestVerdict verdict) {
    switch (verdict) {
        case TTestVerdict::Pass:
            return QStringLiteral("PASS");
        case TTestVerdict::Fail:
            return QStringLiteral("FAIL");
        case TTestVerdict::None:
            break;
    }
    // None ends here with an empty text. The switch has no default, so a compiler can warn when a
    // new verdict is not handled.
    return {};
}

QString MonitorTestsLine(const TMonitorTests& tests) {
    if (!tests.Read)
        return QStringLiteral("Monitor tests: not read (%1)").arg(tests.Reason);
    if (tests.Tests.isEmpty())
        return strNoMonitorTests;
    return strMonitorTestsLabel + MonitorTestsCounts(tests);
}

QList<TO2Sensor> O2SensorsOf(int locations, bool fourBanks) {
    QList<TO2Sensor> sensors;
    for (int bit = 0; bit < 8; ++bit) {
        if ((locations >> bit & 1) == 0) {
            continue;
        }
        // The same bit means another place in the two layouts. Bit 4 is bank 2, sensor 1 with four
        // sensors a bank, but bank 3, sensor 1 with two.
        const int perBank = fourBanks ? 2 : 4;
        sensors.append({bit + 1, O2SensorName(bit / perBank + 1, bit % perBank + 1), 0x14 + bit});
    }
    return sensors;
}

// Joins the bitmaps of all messages that match: an ID is listed once, in rising order, when at
// least one of them has its bit set.
QList<int> DecodeSupportedIds(const QStringList& messages, const QString& code, int base) {
    QList<int> ids;
    std::array<bool, 32> flags{};
    for (const QString& message : messages) {
        if (!message.startsWith(code) || message.size() != code.size() + 8) {
            continue;
        }
        const std::optional<QByteArray> bytes = BytesOf(message.mid(code.size()));
        if (!bytes) {
            continue;
        }
        // The highest bit of the first byte stands for base + 1. With base $20 a first byte of
        // 0x40 sets i = 1, which is ID $22. The last bit, i = 31, stands for base + $20, the ID of
        // the next bitmap.
        for (int i = 0; i < 32; ++i) {
            flags[static_cast<std::size_t>(i)] =
                flags[static_cast<std::size_t>(i)] || (ByteAt(*bytes, i / 8) & (0x80 >> (i % 8))) != 0;
        }
    }
    for (int i = 0; i < 32; ++i) {
        // With base $E0 the last bit would be ID $100, which does not fit in a byte. Dropping it
        // also ends the loop in ReadSupportedIds.
        if (flags[static_cast<std::size_t>(i)] && base + i + 1 <= 0xFF) {
            ids.append(base + i + 1);
        }
    }
    return ids;
}

std::span<const TUnitScalingRow> UnitScalingTable() {
    return kUnitScalings;
}

TScaledValue ScaleTestValue(int unitAndScalingId, int raw) {
    const TUnitScalingRow* row = UnitScalingOf(unitAndScalingId);
    if (row == nullptr) {
        return {false, QString::number(raw), QString()};
    }
    if (row->Boolean)
        return {true, raw != 0 ? QStringLiteral("true") : QStringLiteral("false"), QString()};
    double value = RawNumber(*row, raw) * row->Scale + row->Offset;
    int decimals = row->Decimals;
    QString unit = QString::fromUtf8(row->Unit);
    // In the units in use, converted from the number rather than its text.
    if (const TUnitConversion* c = ConversionOf(0, unit, UnitSystem())) {
        value = value * c->Factor + c->Offset;
        decimals = std::max(decimals, c->Decimals);
        unit = QString::fromUtf8(c->Us);
    }
    QString text = QString::number(value, 'f', decimals);
    // "-0.00" of a tiny negative offset result reads as a sign that is not there.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).remove(QLatin1Char('0')) == QStringLiteral(".")) {
        text.remove(0, 1);
    }
    return {true, text, unit};
}

QString MonitorName(int mid) {
    // Sixteen IDs, four sensors to each bank: $06 gives 5 / 4 + 1 = 2 and 5 % 4 + 1 = 2, so bank
    // 2, sensor 2. The heater IDs from $41 follow the same pattern.
    if (mid >= 0x01 && mid <= 0x10) {
        return O2SensorName((mid - 1) / 4 + 1, (mid - 1) % 4 + 1);
    }
    if (mid >= 0x41 && mid <= 0x50) {
        return QStringLiteral("O2 Sensor Heater Bank %1 - Sensor %2")
            .arg((mid - 0x41) / 4 + 1)
            .arg((mid - 0x41) % 4 + 1);
    }
    for (const TMidName& row : kMidNames) {
        if (mid >= row.first && mid <= row.last) {
            const QString name = QString::fromUtf8(row.name);
            // The number counts from the start of the range: $A4 is the third ID from $A2 and
            // gives "Misfire Cylinder 3 Data". A name without a place for the number is returned
            // as it is, since QString::arg warns when it finds none.
            return name.contains(QStringLiteral("%1")) ? name.arg(mid - row.first + 1) : name;
        }
    }
    return QStringLiteral("MID $%1").arg(Hex2(mid));
}

QString TestName(int tid) {
    const int more = tid - static_cast<int>(kO2Tests.size()) - 1;
    if (more >= 0 && more < static_cast<int>(kMoreTestNames.size()))
        return QString::fromLatin1(kMoreTestNames[static_cast<std::size_t>(more)]);
    return O2TestName(tid);
}

QList<TMonitorTest> DecodeO2SensorTests(const QStringList& messages, int tid, const TO2Sensor& sensor) {
    const QString code = QStringLiteral("45") + Hex2(tid) + Hex2(sensor.Number);
    const bool standard = tid >= 1 && tid <= static_cast<int>(kO2Tests.size());
    const QString name = O2TestName(tid);
    QList<TMonitorTest> tests;
    for (const QString& message : messages) {
        if (!message.startsWith(code)) {
            continue;
        }
        const std::optional<QByteArray> bytes = BytesOf(message);
        if (!bytes || bytes->size() != 6) {
            tests.append(NotRead(5, sensor.Name, name, strWrongLength));
            continue;
        }
        TMonitorTest t;
        t.Service = 5;
        t.Monitor = sensor.Name;
        t.Test = name;
        const int value = ByteAt(*bytes, 3);
        const int minimum = ByteAt(*bytes, 4);
        const int maximum = ByteAt(*bytes, 5);
        if (standard) {
            const TO2TestRow& row = kO2Tests[static_cast<std::size_t>(tid - 1)];
            const auto text = [&row](int raw) { return QString::number(raw * row.scale, 'f', row.decimals); };
            t.Value = text(value);
            t.Minimum = text(minimum);
            t.Maximum = text(maximum);
            t.Unit = QString::fromLatin1(row.unit);
            if (row.constant) {
                t.Note = QStringLiteral("a constant of the ECU, not a result");
            } else {
                t.Verdict = Judge(minimum <= value && value <= maximum);
            }
        } else {
            // Limits scaled as the value: the comparison holds in raw numbers.
            t.Value = QString::number(value);
            t.Minimum = QString::number(minimum);
            t.Maximum = QString::number(maximum);
            t.Verdict = Judge(minimum <= value && value <= maximum);
            t.Note = kRawValues;
        }
        tests.append(t);
    }
    return tests;
}

QList<TMonitorTest> DecodeTestResults(const QStringList& messages, int id, TReplyLayout layout,
                                      const QStringList& senders) {
    const QString code = QStringLiteral("46") + Hex2(id);
    QList<TMonitorTest> tests;
    for (qsizetype m = 0; m < messages.size(); ++m) {
        const QString& message = messages[m];
        const QString sender = senders.value(m);
        // On CAN every record names its MID, the first one too: a message of
        // whole records is read even when its first MID is another one.
        if (!message.startsWith(QStringLiteral("46"))) {
            continue;
        }
        const std::optional<QByteArray> bytes = BytesOf(message);
        const qsizetype size = bytes ? bytes->size() : 0;
        const bool canForm = layout == TReplyLayout::Can || (layout == TReplyLayout::Unknown && size != 7);
        if (canForm && size > 1 && (size - 1) % kCanRecord == 0) {
            tests.append(DecodeCanRecords(*bytes, id, sender));
            continue;
        }
        if (!message.startsWith(code)) {
            continue;  // another request's answer, not whole: nothing of this one's
        }
        if (!canForm && size == 7) {
            tests.append(DecodeKLineResult(*bytes, id));
            continue;
        }
        const QString why = canForm && bytes ? QStringLiteral("%1: %2 bytes after 46, not records of 9 bytes")
                                                   .arg(strWrongLength)
                                                   .arg(size - 1)
                                             : strWrongLength;
        TMonitorTest unread = TestsNotRead(id, layout, why);
        unread.Ecu = sender;
        tests.append(unread);
    }
    return tests;
}

namespace {

// What a reply that carries no answer means for the read: nothing answered
// (the car has none of it) or the request went wrong.
struct TRequest {
    TElmReply reply;
    QStringList messages;
    QStringList senders;  // beside each message its ECU, where headers name it
    // NoData is not a failure: for a bitmap request it means that the car has nothing to list.
    bool Failed() const { return reply.Status != TReplyStatus::Ok && reply.Status != TReplyStatus::NoData; }
};

TRequest Request(const QString& command) {
    TRequest r;
    r.reply = ExchangeObd(command);
    const TEcuMessages split = SplitReplyInUse(r.reply.Lines);
    r.messages = split.Messages;
    r.senders = split.Senders;
    return r;
}

// "no answer to 0621 (no data)", or the ECU's refusal as it sent it.
QString ReasonOf(const TRequest& r, const QString& command) {
    for (const QString& message : r.messages) {
        if (message.startsWith(QStringLiteral("7F")))
            return QStringLiteral("negative response %1 to %2").arg(message, command);
    }
    const QString status = r.reply.Status == TReplyStatus::Ok ? QStringLiteral("no answer of its own")
                           : r.reply.Status == TReplyStatus::OtherRequest && !r.reply.StatusWords.isEmpty()
                               ? r.reply.StatusWords.first()
                               : ReplyStatusText(r.reply.Status);
    return QStringLiteral("no answer to %1 (%2)").arg(command, status);
}

// The IDs of a service's bitmaps from $00 on, each next one asked for when
// the one before supports it. Sets failure when a bitmap request went wrong.
QList<int> ReadSupportedIds(const QString& service, const QString& sensor, QString& failure) {
    // On a failure the IDs of the earlier bitmaps are still returned, so the caller must look at
    // failure and not at an empty list. A reply without a failed status and without a matching
    // bitmap just ends the list.
    QList<int> ids;
    for (int base = 0; base <= 0xE0; base += 0x20) {
        const QString command = service + Hex2(base) + sensor;
        const TRequest r = Request(command);
        if (r.Failed()) {
            failure = ReasonOf(r, command);
            return ids;
        }
        // The response code is the service with its first digit raised to 4: service "05", base
        // $20 and sensor "01" are asked as "052001" and answered with "452001".
        const QString code = QLatin1Char('4') + service.mid(1) + Hex2(base) + sensor;
        const QList<int> more = DecodeSupportedIds(r.messages, code, base);
        bool next = false;
        for (int id : more) {
            // This ID only announces the next bitmap. It is no test, so it is not passed on to be
            // requested.
            if (id == base + 0x20) {
                next = true;
            } else {
                ids.append(id);
            }
        }
        if (!next) {
            break;
        }
    }
    return ids;
}

}  // namespace

QList<TO2Sensor> ReadO2Sensors(QString* reason) {
    QString why = QStringLiteral("the car supports neither PID $13 nor PID $1D");
    for (const auto& [pid, fourBanks] :
         {std::pair{QStringLiteral("13"), false}, std::pair{QStringLiteral("1D"), true}}) {
        if (Mode01 == nullptr || !IsPidSupported(Mode01->SupportedPids, pid)) {
            continue;
        }
        const QString command = QStringLiteral("01") + pid;
        const TEcuMessages reply = RequestEcuReply(command);
        const QString answer = ValueAnswer(reply, QStringLiteral("41") + pid);
        const std::optional<QByteArray> bytes = BytesOf(answer);
        if (bytes && bytes->size() >= 3) {
            const QList<TO2Sensor> sensors = O2SensorsOf(ByteAt(*bytes, 2), fourBanks);
            if (sensors.isEmpty())
                why = QStringLiteral("PID $%1 reports no sensor").arg(pid);
            if (reason != nullptr)
                *reason = sensors.isEmpty() ? why : QString();
            return sensors;
        }
        why = answer.isEmpty() ? QStringLiteral("no answer to %1").arg(command)
                               : QStringLiteral("an answer to %1 too short: %2").arg(command, answer);
    }
    if (reason != nullptr)
        *reason = why;
    return {};
}

TMonitorTests ReadMonitorTests() {
    // The sensors are only needed for service $05, which is not asked on CAN, so there the
    // requests for them are saved.
    return ReadMonitorTests(ReplyLayout() != TReplyLayout::Can ? ReadO2Sensors() : QList<TO2Sensor>{});
}

TMonitorTests ReadMonitorTests(const QList<TO2Sensor>& sensors, const std::function<bool()>& stopped) {
    TMonitorTests result;
    QStringList failures;
    bool ended = false;
    const auto stop = [&] {
        if (!ended && stopped && stopped())
            ended = true;
        return ended;
    };
    if (ReplyLayout() != TReplyLayout::Can) {
        for (const TO2Sensor& sensor : sensors) {
            if (stop())
                break;
            QString failure;
            const QList<int> tids = ReadSupportedIds(QStringLiteral("05"), Hex2(sensor.Number), failure);
            if (!failure.isEmpty()) {
                failures.append(failure);
            }
            for (int tid : tids) {
                if (stop())
                    break;
                const QString command = QStringLiteral("05") + Hex2(tid) + Hex2(sensor.Number);
                const TRequest r = Request(command);
                QList<TMonitorTest> tests = DecodeO2SensorTests(r.messages, tid, sensor);
                if (tests.isEmpty()) {
                    tests.append(NotRead(5, sensor.Name, O2TestName(tid), ReasonOf(r, command)));
                }
                result.Tests.append(tests);
            }
        }
    }
    QString failure;
    const QList<int> ids = stop() ? QList<int>{} : ReadSupportedIds(QStringLiteral("06"), QString(), failure);
    if (!failure.isEmpty()) {
        failures.append(failure);
    }
    const TReplyLayout layout = ReplyLayout();
    for (int id : ids) {
        if (stop())
            break;
        const QString command = QStringLiteral("06") + Hex2(id);
        const TRequest r = Request(command);
        QList<TMonitorTest> tests = DecodeTestResults(r.messages, id, layout, r.senders);
        if (tests.isEmpty()) {
            tests.append(TestsNotRead(id, layout, ReasonOf(r, command)));
        }
        result.Tests.append(tests);
    }
    if (ended)
        failures.append(strTestsStopped);
    // A bitmap that did not come leaves tests unknown: what was read is
    // shown, but not as all the car has.
    result.Read = failures.isEmpty();
    result.Reason = failures.join(QStringLiteral("; "));
    return result;
}
