#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "j1979/SensorTable.h"
#include "j1979/Units.h"

namespace {

// The system in use for one test, and back to metric after it.
class UsUnits : public ::testing::Test {
  protected:
    void SetUp() override { SetUnitSystem(TUnitSystem::Us); }
    void TearDown() override {
        SetUnitSystem(TUnitSystem::Metric);
        QLocale::setDefault(QLocale::c());
    }
};

struct TConversionCase {
    int pid;
    const char* metric;
    const char* unit;
    const char* us;
    const char* usUnit;
};

// Each result is the exact conversion rounded to the places shown.
const TConversionCase kCases[] = {
    {0x05, "   0", "\u00B0C", "  32", "\u00B0F"},
    {0x05, " -40", "\u00B0C", " -40", "\u00B0F"},
    {0x05, " 100", "\u00B0C", " 212", "\u00B0F"},
    {0x05, "215", "\u00B0C", "419", "\u00B0F"},
    {0x0F, "37", "\u00B0C", "99", "\u00B0F"},  // 98.6
    {0x3C, "6513.5", "\u00B0C", "11756.3", "\u00B0F"},
    {0x0D, "100", "km/h", "62", "mph"},  // 62.137
    {0x0D, "255", "km/h", "158", "mph"},
    {0x0D, "0", "km/h", "0", "mph"},
    {0x21, "65535", "km", "40722", "mi"},
    {0x0B, "101", "kPa", "29.8", "inHg"},  // 29.825
    {0x33, "255", "kPa", "75.3", "inHg"},
    {0x0A, "101", "kPa", "14.6", "psi"},   // 14.649
    {0x0A, "765", "kPa", "111.0", "psi"},  // 110.954
    {0x22, "5177.265", "kPa", "750.899", "psi"},
    {0x32, "-8192.00", "Pa", "-32.89", "inH2O"},
    {0x10, "655.35", "g/s", "86.69", "lb/min"},
    {0x10, "  0.00", "g/s", "  0.00", "lb/min"},
    {0x5E, "3276.75", "L/h", "865.63", "gal/h"},
    {0x63, "65535", "Nm", "48336", "lb\u00B7ft"},
};

}  // namespace

TEST_F(UsUnits, ConvertsEachUnitExactlyToTheShownPlaces) {
    for (const TConversionCase& c : kCases) {
        const QString unit = QString::fromUtf8(c.unit);
        EXPECT_EQ(ShownValue(c.pid, QString::fromUtf8(c.metric), unit), QString::fromUtf8(c.us))
            << c.pid << ' ' << c.metric << ' ' << c.unit;
        EXPECT_EQ(ShownUnit(c.pid, unit), QString::fromUtf8(c.usUnit)) << c.pid << ' ' << c.unit;
    }
}

// Every number of every PID whose unit converts, over its raw range: the US
// text is the exact value of the raw number converted and rounded to the
// places shown, not the conversion of its rounded metric text (a boost of
// 2.4375 kPa, "2.4", is 0.354 psi: "0.4", not the "0.3" that 2.4 kPa gives).
TEST_F(UsUnits, EveryNumberOfEveryPidConvertsExactlyFromItsRawValue) {
    int checked = 0;
    for (const TPidInfo& row : PidTable()) {
        for (const TValuePart& part : row.Parts) {
            const bool single = part.Caption.isEmpty();
            const TUnitConversion* c = ConversionOf(single ? row.Pid : 0, part.Unit, TUnitSystem::Us);
            if (c == nullptr)
                continue;
            const long long span = part.RawMax() - part.RawMin();
            // Every value of a byte; of more bytes a spread whose odd step meets every residue of a scaling.
            const long long step = span < 4096 ? 1 : span / 4093 + 1;
            for (long long raw = part.RawMin(); raw <= part.RawMax();
                 raw = raw < part.RawMax() - step ? raw + step : raw + std::max(1LL, part.RawMax() - raw)) {
                // Byte A all ones lists every part; the part's own bytes hold raw.
                QString data(2 * row.DataBytes, QLatin1Char('0'));
                if (!single)
                    data.replace(0, 2, QStringLiteral("FF"));
                const QString bytes = QStringLiteral("%1")
                                          .arg(static_cast<qulonglong>(raw) & ((1ULL << (8 * part.Size)) - 1),
                                               2 * part.Size, 16, QLatin1Char('0'))
                                          .toUpper();
                data.replace(2 * part.Byte, bytes.size(), bytes);
                const QString reply =
                    QStringLiteral("41%1").arg(row.Pid, 2, 16, QLatin1Char('0')).toUpper() + data;
                const QString text = DecodePidValue(row.Pid, reply, 5);
                QString number = text.trimmed();
                if (!single) {
                    const qsizetype at = text.indexOf(part.Caption + QLatin1Char(' '));
                    ASSERT_GE(at, 0) << reply.toStdString() << ' ' << text.toStdString();
                    number = text.mid(at + part.Caption.size() + 1).section(QLatin1Char(' '), 0, 0);
                }
                const int places = std::max(c->Decimals, part.Decimals);
                const double scale = std::pow(10.0, places);
                const double exact = part.Value(raw) * c->Factor + c->Offset;
                EXPECT_EQ(std::llround(number.toDouble() * scale), std::llround(exact * scale))
                    << reply.toStdString() << ": " << text.toStdString() << ", exactly " << exact;
                const qsizetype point = number.indexOf(QLatin1Char('.'));
                EXPECT_EQ(point < 0 ? 0 : number.size() - point - 1, places)
                    << reply.toStdString() << ": " << text.toStdString();
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 50000);
}

TEST_F(UsUnits, MetricShowsTheTextsAsTheyAre) {
    SetUnitSystem(TUnitSystem::Metric);
    for (const TConversionCase& c : kCases) {
        const QString unit = QString::fromUtf8(c.unit);
        EXPECT_EQ(ShownValue(c.pid, QString::fromUtf8(c.metric), unit), QString::fromUtf8(c.metric));
        EXPECT_EQ(ShownUnit(c.pid, unit), unit);
    }
}

TEST_F(UsUnits, LeavesOtherUnitsAndTextsThatAreNoNumber) {
    for (const char* unit : {"%", "V", "mA", "U/min", "\u00B0", "min", "s", "ratio", "mg/stroke", ""})
        EXPECT_EQ(ShownValue(0x04, QStringLiteral(" 12.5"), QString::fromUtf8(unit)), " 12.5") << unit;
    for (const char* text : {"Error", "N/A", "", "raw: 01 02"})
        EXPECT_EQ(ShownValue(0x05, QString::fromLatin1(text), QStringLiteral("\u00B0C")), text);
}

TEST_F(UsUnits, ReadsAndWritesTheRegionalDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ShownValue(0x10, QStringLiteral("655,35"), QStringLiteral("g/s")), "86,69");
    EXPECT_EQ(ShownValue(0x0B, QStringLiteral("101"), QStringLiteral("kPa")), "29,8");
}

TEST_F(UsUnits, DecodedValuesAndTheTableFollowTheSystem) {
    // Decoders stay metric: the conversion comes after them.
    EXPECT_EQ(DecodePidValue(0x05, QStringLiteral("410528"), 5), "32");
    EXPECT_EQ(DecodePidValue(0x0D, QStringLiteral("410D64"), 5), "62");
    EXPECT_EQ(DecodePidValue(0x0B, QStringLiteral("410B65"), 5), "29.8");
    // A part of a PID with several numbers converts with its own unit.
    EXPECT_EQ(DecodePidValue(0x6F, QStringLiteral("416F036564"), 5), "sensor A 14.6 psi, sensor B 14.5 psi");
    TSensorTable table;
    InitSensorTable(table);
    EXPECT_EQ(table[0x05 - 1].Unit, "\u00B0F");
    EXPECT_EQ(table[0x0D - 1].Unit, "mph");
    EXPECT_EQ(table[0x0B - 1].Unit, "inHg");
    EXPECT_EQ(table[0x0A - 1].Unit, "psi");
    EXPECT_EQ(table[0x04 - 1].Unit, "%");
    // Back to metric: the units change, and a value read in the others is gone.
    table[0x05 - 1].Value = QStringLiteral("32");
    table[0x04 - 1].Value = QStringLiteral("50.0");
    SetUnitSystem(TUnitSystem::Metric);
    ShowUnitsIn(table);
    EXPECT_EQ(table[0x05 - 1].Unit, "\u00B0C");
    EXPECT_EQ(table[0x05 - 1].Value, "");
    EXPECT_EQ(table[0x04 - 1].Value, "50.0");
}

// A value decoded metric and kept (the freeze frame) shows in US units as a
// value decoded in US units does: the single numbers, each captioned number
// of a PID that carries several, and the texts no unit converts.
TEST_F(UsUnits, AKeptMetricValueShowsAsOneDecodedInTheUnitsInUse) {
    struct TCase {
        int pid;
        const char* reply;  // service $01, data byte A at position 5
        const char* us;
    };
    const TCase cases[] = {
        {0x05, "41057B", "181"},
        {0x0C, "410C1AF8", " 1726"},
        {0x0D, "410D64", "62"},
        {0x0B, "410B65", "29.8"},
        {0x10, "4110FFFF", "86.69"},
        {0x14, "4114FFFF", "1.275V - not used"},
        {0x24, "41248000199A", "lambda 1.000, voltage 0.800 V"},
        {0x46, "41463C", "68"},
        {0x5E, "415E0064", "1.32"},
        {0x66, "416603017401A0", "sensor A 1.54 lb/min, sensor B 1.72 lb/min"},
        {0x66, "416601017400A0", "sensor A 1.54 lb/min"},
        {0x6F, "416F036564", "sensor A 14.6 psi, sensor B 14.5 psi"},
        {0x70, "41700F0C800C9C0000000000",
         "commanded A 14.5 psi, actual A 14.6 psi, commanded B 0.0 psi, actual B 0.0 psi"},
        {0x73, "417303000A0000", "bank 1 0.01 psi, bank 2 0.00 psi"},
        {0x7F, "417F07000000C8000000640000000A", "total 200 s, idle 100 s, with PTO 10 s"},
        {0xA6, "41A60001E240", "7671.2"},
        {0x51, "415101", "gasoline"},
        {0x5F, "415F01", "raw: 01"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reply);
        const QString reply = QString::fromLatin1(c.reply);
        QString metric;
        {
            const TMetricValues kept;
            EXPECT_EQ(UnitSystem(), TUnitSystem::Metric);
            metric = DecodePidValue(c.pid, reply, 5);
        }
        EXPECT_EQ(UnitSystem(), TUnitSystem::Us);
        EXPECT_EQ(ShownPidValue(c.pid, metric), DecodePidValue(c.pid, reply, 5));
        EXPECT_EQ(ShownPidValue(c.pid, metric), QString::fromUtf8(c.us));
    }
    EXPECT_EQ(ShownPidUnit(0x05), "\u00B0F");
    EXPECT_EQ(ShownPidUnit(0x66), "");
    // Metric again: the kept text as it was read.
    SetUnitSystem(TUnitSystem::Metric);
    EXPECT_EQ(ShownPidValue(0x66, QStringLiteral("sensor A 11.63 g/s")), "sensor A 11.63 g/s");
    EXPECT_EQ(ShownPidValue(0x05, QStringLiteral("Error")), "Error");
}

TEST(UnitSystemNames, ReadTheirOwnNamesOnly) {
    EXPECT_EQ(UnitSystemNamed(QStringLiteral("metric")), TUnitSystem::Metric);
    EXPECT_EQ(UnitSystemNamed(QStringLiteral("US")), TUnitSystem::Us);
    for (const char* bad : {"", "imperial", "u s", "metricus"})
        EXPECT_EQ(UnitSystemNamed(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(UnitSystemName(TUnitSystem::Us), "us");
    EXPECT_EQ(UnitSystemName(TUnitSystem::Metric), "metric");
}
