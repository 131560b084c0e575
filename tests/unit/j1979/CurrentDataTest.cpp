#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "EcuFixture.h"
#include "j1979/const_str.h"

TEST(PidTable, HoldsEveryPidTo_C4InOrderWithItsTexts) {
    const auto& table = PidTable();
    ASSERT_EQ(table.size(), 0xC4u);
    QSet<QString> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TPidInfo& row = table[i];
        EXPECT_EQ(row.Pid, static_cast<int>(i) + 1);
        ASSERT_NE(row.Name, nullptr);
        ASSERT_NE(row.Unit, nullptr);
        EXPECT_FALSE(row.Name->isEmpty()) << row.Pid;
        EXPECT_LE(row.Name->size(), 127) << row.Pid;
        EXPECT_LE(row.Unit->size(), 10) << row.Pid;
        names.insert(*row.Name);
        // Every PID from $1E on has a decoding, if only its raw bytes.
        if (row.Pid >= 0x1E) {
            EXPECT_NE(row.Decode, nullptr) << row.Pid;
        }
        // The bitmaps are no value to poll; every other PID from $21 on is listed.
        if (row.Pid > 0x20) {
            EXPECT_EQ(row.Listed, row.Pid % 0x20 != 0) << row.Pid;
        }
    }
    // The two location items share a name; every other name is its own.
    EXPECT_EQ(names.size(), static_cast<qsizetype>(table.size()) - 1);
}

TEST(PidTable, EveryDecoderNeedsNoMoreThanItsDataBytes) {
    for (const TPidInfo& row : PidTable()) {
        if (row.Pid <= 0x20) {
            EXPECT_GE(row.DataBytes, 1) << row.Pid;
            EXPECT_LE(row.DataBytes, 4) << row.Pid;
        }
        if (row.Decode == nullptr || row.DataBytes == 0)
            continue;
        // "41" + PID + exactly the row's data bytes: the decoder must not run
        // past them.
        const QString reply = QStringLiteral("41%1").arg(row.Pid, 2, 16, QLatin1Char('0')).toUpper() +
                              QString(2 * row.DataBytes, QLatin1Char('8'));
        EXPECT_NO_THROW(DecodePidValue(row.Pid, reply, 5)) << row.Pid;
        if (row.Pid > 0x20) {
            EXPECT_NE(DecodePidValue(row.Pid, reply, 5), "Error") << row.Pid;
        }
    }
}

// Each number of a PID lies inside the row's bytes, no two share a byte, a
// support bit is a bit of A that no other part uses, and its formula's range
// is the one the standard gives: its lowest and highest raw numbers decode to
// the ends, and the row's text shows them.
TEST(PidTable, TheNumbersOfEachPidFitItsBytesAndTheirRanges) {
    int parts = 0;
    for (const TPidInfo& row : PidTable()) {
        QSet<int> bytes;
        QSet<int> bits;
        const bool supportByte = std::any_of(row.Parts.begin(), row.Parts.end(),
                                             [](const TValuePart& p) { return p.SupportBit >= 0; });
        if (supportByte)
            bytes.insert(0);
        for (const TValuePart& part : row.Parts) {
            ++parts;
            EXPECT_GE(part.Byte, 0) << row.Pid;
            EXPECT_LE(part.Byte + part.Size, row.DataBytes) << row.Pid;
            for (int b = part.Byte; b < part.Byte + part.Size; ++b)
                EXPECT_FALSE(bytes.contains(b)) << row.Pid;
            for (int b = part.Byte; b < part.Byte + part.Size; ++b) bytes.insert(b);
            if (part.SupportBit >= 0) {
                EXPECT_LE(part.SupportBit, 7) << row.Pid;
                EXPECT_FALSE(bits.contains(part.SupportBit)) << row.Pid;
                bits.insert(part.SupportBit);
            }
            EXPECT_LT(part.Value(part.RawMin()), part.Value(part.RawMax())) << row.Pid;
            EXPECT_EQ(row.Parts.size() > 1 || supportByte, !part.Caption.isEmpty()) << row.Pid;
        }
        if (row.Parts.size() != 1 || supportByte)
            continue;
        // A single number: its raw ends decode to the ends of its range.
        const TValuePart& part = row.Parts.front();
        for (const long long raw : {part.RawMin(), part.RawMax()}) {
            QString data = QStringLiteral("%1")
                               .arg(static_cast<qulonglong>(raw) & ((1ULL << (8 * part.Size)) - 1),
                                    2 * part.Size, 16, QLatin1Char('0'))
                               .toUpper();
            data = QString(2 * part.Byte, QLatin1Char('0')) + data;
            data += QString(2 * row.DataBytes - data.size(), QLatin1Char('0'));
            const QString reply =
                QStringLiteral("41%1").arg(row.Pid, 2, 16, QLatin1Char('0')).toUpper() + data;
            const QString text = DecodePidValue(row.Pid, reply, 5);
            const double expected = part.Value(raw);
            EXPECT_NEAR(QLocale::c().toDouble(text), expected, std::pow(10.0, -part.Decimals) / 2 + 1e-9)
                << row.Pid << " " << text.toStdString();
        }
    }
    EXPECT_GT(parts, 100);
}

TEST(InitSensorTable, FillsBothTablesWithTheInitialRows) {
    CreateServiceObjects();
    for (const TSensorTable* table : {SensorTable, FreezeSensorTable}) {
        const TSensorData& rpm = table->at(0x0C - 1);
        EXPECT_EQ(rpm.PID, 12);
        EXPECT_EQ(rpm.PIDText, "0C");
        EXPECT_EQ(rpm.Name, "Engine RPM");
        EXPECT_EQ(rpm.Unit, "U/min");
        // Empty until read: a start value of "0" would pass for a measurement.
        EXPECT_TRUE(rpm.Value.isEmpty());
        EXPECT_TRUE(rpm.Listed);
        EXPECT_FALSE(rpm.Enabled);
        EXPECT_FALSE(rpm.Supported);
        EXPECT_EQ(table->at(0x05 - 1).Unit, QStringView(u"\u00B0C").toString());
        EXPECT_EQ(table->at(0x20 - 1).PIDText, "20");
        QString unlisted;
        for (const TSensorData& row : *table) {
            if (!row.Listed) {
                unlisted += row.PIDText + ' ';
            }
        }
        EXPECT_EQ(unlisted, "01 02 1C 1F 20 40 60 80 A0 C0 ");
    }
    ReleaseServiceObjects();
}

struct ValueCase {
    const char* pid;
    const char* reply;
    // Compared untrimmed, so padding counts: 0x1AF8 is 6904, a quarter of that is 1726, and the
    // expected text is " 1726" with a leading blank.
    const char* value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase; without it a failing case would be shown as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << "PID " << c.pid << ", reply " << c.reply;
}

// Replies as the exchange delivers them (spaces removed).
const ValueCase kCurrentDataCases[] = {
    // the demo responder's answers
    {"03", "41030200", "closed loop"},
    {"04", "410400", " 0.0"},
    {"05", "410550", "40"},
    {"06", "41067B", "-3.9"},
    {"07", "41075A", "-29.7"},
    {"0D", "410D00", "0"},
    {"0E", "410E95", "11"},
    {"0F", "410F3A", "18"},
    {"10", "41100000", "0.00"},
    {"11", "411100", "0.0"},
    {"13", "411303", "O2 location 1-2"},
    {"14", "41140780", "0.035V - 0.0%"},
    {"15", "411508FF", "0.040V - not used"},
    {"15", "411508FE", "0.040V - 98.4%"},
    {"1C", "411C01", "OBD II (California ARB)"},
    // formulas and formats at their edges
    {"0C", "410C1AF8", " 1726"},
    {"0C", "410C0BB8", "  750"},
    {"0C", "410CFFFF", "16384"},
    {"06", "410688", "6.3"},
    {"06", "410680", "0.0"},
    {"06", "410600", "-100.0"},
    {"09", "4109FF", "99.2"},
    {"05", "410500", "-40"},
    {"05", "4105FF", "215"},
    {"0A", "410AFF", "765"},  // 3 kPa a step
    {"0A", "410A64", "300"},
    {"0B", "410B65", "101"},
    {"0E", "410E00", "-64"},
    {"0E", "410E7F", "-1"},
    {"10", "4110FFFF", "655.35"},
    {"11", "4111FF", "100.0"},
    {"11", "4111FA", "98.1"},
    {"04", "410480", "50.2"},
    {"04", "4104FF", "100.0"},
    {"16", "411603FD", "0.015V - 97.7%"},
    {"1B", "411BFF03", "1.275V - -97.7%"},
    // text decodings: the highest bit that has a text wins
    {"03", "41031F00", "closed loop fault"},
    {"03", "41038000", "reserved"},
    {"03", "41030000", "Error"},
    {"12", "411204", "air off"},
    {"12", "411203", "air downstream cat"},
    {"12", "4112F8", "Error"},
    {"13", "411311", "O2 location 2-1"},
    {"13", "411300", "Error"},
    {"1D", "411D80", "O2 location 2-4"},
    {"1C", "411C0D", "JOBD, EOBD, and OBD II"},
    {"1C", "411C0E", "N/A"},
    {"1C", "411C00", "N/A"},
    {"1C", "411CFF", "N/A"},
    // a one-byte item needs nothing after A
    {"0D", "410D07", "7"},
    // replies without the expected code
    {"12", "7F 01 12", "Error"},
    {"05", "Error", "Error"},
    {"05", "DEMO", "Error"},
    {"0C", "010C 41 0C 1A F8", "Error"},
    {"0C", "", "Error"},
    {"0C", "410D1AF8", "Error"},
    // $1E to $20, and the PIDs from $21 on, by the formulas of SAE J1979:
    // 0, the highest raw number, signed ones at both ends
    {"1E", "411E01", "on"},
    {"1E", "411E00", "off"},
    {"1F", "411F0E10", "3600 s"},
    {"1F", "411FFFFF", "65535 s"},
    {"20", "412080018001", "21 30 31 40"},
    {"20", "412000000000", "none"},
    {"40", "414080000001", "41 60"},
    {"60", "416000000000", "none"},
    {"80", "418000000001", "A0"},
    {"A0", "41A000000001", "C0"},
    {"C0", "41C0F8000001", "C1 C2 C3 C4 C5 E0"},  // past $C4 too: what the ECU sent
    {"21", "4121FFFF", "65535"},
    {"22", "4122FFFF", "5177.265"},
    {"23", "41230000", "0"},
    {"23", "4123FFFF", "655350"},
    {"2D", "412D00", "-100.0"},
    {"2D", "412D80", "0.0"},
    {"2D", "412DFF", "99.2"},
    {"2F", "412F80", "50.2"},
    {"2F", "412FFF", "100.0"},
    {"32", "41328000", "-8192.00"},
    {"32", "41327FFF", "8191.75"},
    {"32", "4132FFFF", "-0.25"},
    {"33", "413365", "101"},
    {"3C", "413C0000", "-40.0"},
    {"3C", "413CFFFF", "6513.5"},
    {"42", "41423039", "12.345"},
    {"43", "4143FFFF", "25700.0"},
    {"44", "41448000", "1.000"},
    {"45", "414500", "0.0"},
    {"46", "41460A", "-30"},
    {"4D", "414DFFFF", "65535"},
    {"50", "4150FF000000", "2550"},
    {"53", "4153FFFF", "327.675"},
    {"54", "41548000", "-32768"},
    {"54", "41547FFF", "32767"},
    {"5C", "415CFF", "215"},
    {"5D", "415D0000", "-210.00"},
    {"5D", "415DFFFF", "301.99"},
    {"5E", "415EFFFF", "3276.75"},
    {"61", "416100", "-125"},
    {"62", "4162FF", "130"},
    {"63", "4163FFFF", "65535"},
    {"8E", "418E7D", "0"},
    {"A2", "41A2FFFF", "2047.97"},
    {"A6", "41A6000186A0", "10000.0"},
    {"A6", "41A6FFFFFFFF", "429496729.5"},
    // several numbers, each with its caption and unit
    {"24", "412480000000", "lambda 1.000, voltage 0.000 V"},
    {"24", "4124FFFFFFFF", "lambda 2.000, voltage 8.000 V"},
    {"2B", "412B40001000", "lambda 0.500, voltage 0.500 V"},
    {"34", "413480008000", "lambda 1.000, current 0.000 mA"},
    {"34", "413400000000", "lambda 0.000, current -128.000 mA"},
    {"3B", "413B8000FFFF", "lambda 1.000, current 127.996 mA"},
    {"4F", "414F01020304",
     "equivalence ratio 1 ratio, O2 sensor voltage 2 V, O2 sensor current 3 mA, "
     "intake manifold pressure 40 kPa"},
    {"55", "41550080", "bank 1 -100.0 %, bank 3 0.0 %"},
    {"64", "41647D7E7F8081", "idle 0 %, point 1 1 %, point 2 2 %, point 3 3 %, point 4 4 %"},
    {"7F", "417F0100000E100000000000000000", "total 3600 s"},
    {"7F", "417F07FFFFFFFF0000000100000002", "total 4294967295 s, idle 1 s, with PTO 2 s"},
    // only the parts the PID's byte A lists
    {"66", "41660200000320", "sensor B 25.00 g/s"},
    {"66", "41660300200320", "sensor A 1.00 g/s, sensor B 25.00 g/s"},
    {"66", "41660000000000", "none reported"},
    {"67",
     "416703"
     "00"
     "FF",
     "sensor 1 -40 \u00B0C, sensor 2 215 \u00B0C"},
    {"6F", "416F016400", "sensor A 100 kPa"},
    {"A5", "41A501C80000", "dosing 100.0 %"},
    // bit fields and texts
    {"41",
     "41410007650"
     "4",
     "misfire complete, fuel system complete, components complete, catalyst complete, "
     "evaporative system not complete, oxygen sensor complete, oxygen sensor heater complete"},
    {"41", "4141000F0302",
     "misfire complete, fuel system complete, components complete, NMHC catalyst complete, "
     "NOx/SCR not complete"},
    {"51", "415104", "diesel"},
    {"51", "415117", "bifuel diesel"},
    {"51", "415118", "reserved (24)"},
    {"65", "41650501", "power take-off on, manual transmission in gear off"},
    {"A4", "41A402300C80", "gear 3, ratio 3.200"},
    {"A4", "41A400300C80", "none reported"},
    // the others from $21 on, one formula each by the standard
    {"25", "412580008000", "lambda 1.000, voltage 4.000 V"},
    {"26", "4126FFFF0000", "lambda 2.000, voltage 0.000 V"},
    {"27", "41270000FFFF", "lambda 0.000, voltage 8.000 V"},
    {"28", "41287AE11CCC", "lambda 0.960, voltage 0.900 V"},
    {"29", "412980000E66", "lambda 1.000, voltage 0.450 V"},
    {"2A", "412A40002000", "lambda 0.500, voltage 1.000 V"},
    {"35", "413580008080", "lambda 1.000, current 0.500 mA"},
    {"36", "413680007F80", "lambda 1.000, current -0.500 mA"},
    {"37", "4137FFFF0000", "lambda 2.000, current -128.000 mA"},
    {"38", "41380000FFFF", "lambda 0.000, current 127.996 mA"},
    {"39", "413980008100", "lambda 1.000, current 1.000 mA"},
    {"3A", "413A40008000", "lambda 0.500, current 0.000 mA"},
    {"2C", "412C00", "0.0"},
    {"2C", "412CFF", "100.0"},
    {"2E", "412E80", "50.2"},
    {"30", "413000", "0"},
    {"30", "4130FF", "255"},
    {"31", "41310000", "0"},
    {"31", "4131FFFF", "65535"},
    {"3D", "413DFFFF", "6513.5"},
    {"3E", "413E0320", "40.0"},
    {"3F", "413F0000", "-40.0"},
    {"47", "4147FF", "100.0"},
    {"48", "414800", "0.0"},
    {"49", "414933", "20.0"},
    {"4A", "414A66", "40.0"},
    {"4B", "414B99", "60.0"},
    {"4C", "414CCC", "80.0"},
    {"4E", "414E0100", "256"},
    {"52", "415240", "25.1"},
    {"56", "4156FF00", "bank 1 99.2 %, bank 3 -100.0 %"},
    {"57", "41578080", "bank 2 0.0 %, bank 4 0.0 %"},
    {"58", "415800FF", "bank 2 -100.0 %, bank 4 99.2 %"},
    {"59", "4159000A", "100"},
    {"59", "4159FFFF", "655350"},
    {"5A", "415AFF", "100.0"},
    {"5B", "415B99", "60.0"},
    {"68", "41683F002850FF3C64",
     "bank 1 sensor 1 -40 \u00B0C, bank 1 sensor 2 0 \u00B0C, bank 1 sensor 3 40 \u00B0C, "
     "bank 2 sensor 1 215 \u00B0C, bank 2 sensor 2 20 \u00B0C, bank 2 sensor 3 60 \u00B0C"},
    {"68", "4168013C000000000000", "Error"},  // a byte too many
    {"68", "4168013C0000000000", "bank 1 sensor 1 20 \u00B0C"},
    {"69", "41693FFF80000080FF",
     "commanded EGR A 100.0 %, actual EGR A 50.2 %, EGR A error -100.0 %, commanded EGR B 0.0 %, "
     "actual EGR B 50.2 %, EGR B error 99.2 %"},
    {"6A", "416A0FFF008033", "commanded A 100.0 %, relative A 0.0 %, commanded B 50.2 %, relative B 20.0 %"},
    {"6C", "416C05FF008033", "commanded A 100.0 %, commanded B 50.2 %"},
    {"70", "41700FFFFF00000C80000100",
     "commanded A 2048.0 kPa, actual A 0.0 kPa, commanded B 100.0 kPa, actual B 0.0 kPa"},
    {"73", "417303FFFF2710", "bank 1 655.35 kPa, bank 2 100.00 kPa"},
    {"84", "418400", "-40"},
    {"84", "4184FF", "215"},
    {"8D", "418D80", "50.2"},
    // no layout known: the bytes as they came
    {"5F", "415F0E", "raw: 0E"},
    {"95", "41950102", "raw: 01 02"},
    // an answer of another length than the PID's
    {"2F", "412F", "Error"},
    {"2F", "412F0102", "Error"},
    {"24", "412480", "Error"},
    {"66", "416603000A", "Error"},
    {"1F", "411F0E", "Error"},
};

class CurrentData : public ServiceTest, public ::testing::WithParamInterface<ValueCase> {};

// Each PID from $21 on that is decoded, not shown as raw bytes, has its case above.
TEST(PidTable, EveryDecodedPidFrom_21HasADecodingCase) {
    QSet<int> cased;
    for (const ValueCase& c : kCurrentDataCases) cased.insert(QString::fromLatin1(c.pid).toInt(nullptr, 16));
    for (const TPidInfo& row : PidTable())
        if (row.Pid > 0x20 && row.Decode != nullptr && !row.Raw) {
            EXPECT_TRUE(cased.contains(row.Pid)) << QString::number(row.Pid, 16).toStdString();
        }
}

TEST_P(CurrentData, DecodesTheReplyOfOnePid) {
    const ValueCase& c = GetParam();
    answer(QStringLiteral("01") + c.pid, c.reply);
    // A start value no case expects, so a read that leaves its output untouched fails.
    QString value = "stale";
    Mode01->ReadCurrentData("01", c.pid, value);
    EXPECT_EQ(value, c.value) << "reply " << c.reply;
    // One read sends one request, with service and PID joined and nothing asked beforehand.
    EXPECT_EQ(ecu->requests, QStringList({QStringLiteral("01") + c.pid}));
}

INSTANTIATE_TEST_SUITE_P(Pids, CurrentData, ::testing::ValuesIn(kCurrentDataCases));

// An answer that has not the PID's length says why its value is "Error",
// and so does a freeze frame's; one of the right length says nothing.
TEST_F(ServiceTest, AnAnswerOfAnotherLengthSaysWhyItGivesNoValue) {
    answer("0166", "416603000A");
    QString value;
    Mode01->ReadCurrentData("01", "66", value);
    EXPECT_EQ(value, "Error");
    EXPECT_EQ(LastValueRemark(), "the answer carries 3 data bytes, PID 66 has 5");
    answer("022F00", "422F00");
    Mode02->ReadFreezeFrameData("02", "2F", "00", value);
    EXPECT_EQ(value, "Error");
    EXPECT_EQ(LastValueRemark(), "the answer carries 0 data bytes, PID 2F has 1");
    // Nothing after the PID of one whose length is not known, or digits that are no bytes.
    for (const char* reply : {"415F", "415F0"}) {
        answer("015F", reply);
        Mode01->ReadCurrentData("01", "5F", value);
        EXPECT_EQ(value, QString::fromLatin1(reply).size() == 4 ? "raw: no data bytes" : "Error") << reply;
    }
    EXPECT_EQ(DecodePidValue(0x5F, "415F", 7), "Error");
    EXPECT_EQ(DecodePidValue(0x5F, "415F0G", 5), "Error");
    EXPECT_EQ(DecodeFailure(), "the answer \"415F0G\" is not whole hex bytes");
    answer("012F", "412F80");
    Mode01->ReadCurrentData("01", "2F", value);
    EXPECT_EQ(value, "50.2");
    EXPECT_TRUE(LastValueRemark().isEmpty());
}

// These replies carry the right code and whole bytes but too few of them. That raises, and the
// message quotes the digits found after a "$": "1A" for the RPM, nothing where the byte is absent.
TEST_F(ServiceTest, ReadCurrentDataRaisesForDigitsMissingOrNotHex) {
    struct Case {
        const char* pid;
        const char* reply;
        const char* message;
    };
    const Case cases[] = {
        {"0C", "41 0C 1A", "'$1A' ist kein gültiger Integerwert"},  // AB needs four digits
        {"14", "411407", "'$' ist kein gültiger Integerwert"},      // B missing
        {"05", "4105", "'$' ist kein gültiger Integerwert"},
    };
    for (const Case& c : cases) {
        answer(QStringLiteral("01") + c.pid, c.reply);
        QString value;
        EXPECT_EQ(ConversionErrorOf([&] { Mode01->ReadCurrentData("01", c.pid, value); }),
                  QString::fromUtf8(c.message))
            << c.reply;
    }
}

// A line that is not whole hex bytes is no ECU's message: no value, not a
// number made of what the line happens to hold.
TEST_F(ServiceTest, ReadCurrentDataTakesNoValueFromALineOfBrokenBytes) {
    // Unlike too few whole bytes, which raise, these end quietly in "Error": "410C1AF" has seven
    // digits, so its last byte is only half there.
    const std::pair<const char*, const char*> cases[] = {
        {"0C", "410C1AF"}, {"05", "41055"}, {"05", "4105NO DATA"}, {"0C", "41 0C 1A F8 <DATA ERROR"}};
    for (const auto& [pid, reply] : cases) {
        answer(QStringLiteral("01") + pid, reply);
        QString value;
        Mode01->ReadCurrentData("01", pid, value);
        EXPECT_EQ(value, "Error") << reply;
    }
}

TEST_F(ServiceTest, ReadCurrentDataSendsNothingForPidsWithoutDecoding) {
    struct Case {
        const char* service;
        const char* pid;
        const char* value;
    };
    const Case cases[] = {{"01", "00", "N/A"},   {"01", "C5", "Error"}, {"01", "FF", "Error"},
                          {"02", "0C", "Error"}, {"01", "01", "Error"}, {"01", "02", "Error"}};
    for (const Case& c : cases) {
        QString value = "stale";
        Mode01->ReadCurrentData(c.service, c.pid, value);
        EXPECT_EQ(value, c.value) << c.service << c.pid;
    }
    EXPECT_TRUE(ecu->requests.isEmpty()) << ecu->requests.join(',').toStdString();
    QString value;
    EXPECT_THROW(Mode01->ReadCurrentData("01", "XY", value), EConvertError);
    EXPECT_THROW(Mode01->ReadCurrentData("", "0C", value), EConvertError);
}

TEST_F(ServiceTest, ReadCurrentDataWritesTheRegionalDecimalSeparator) {
    answer("0104", "41 04 80");
    QString value;
    // A default-constructed QLocale is a copy of the current default, kept so that it can be put
    // back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Mode01->ReadCurrentData("01", "04", value);
    QLocale::setDefault(saved);
    // 0x80 is 128, and 128 * 100 / 255 is 50.196, shown with one decimal.
    EXPECT_EQ(value, "50,2");
    // The second read uses the same stored reply after the locale is restored, so the separator
    // must be looked up at each read and not remembered from the first.
    Mode01->ReadCurrentData("01", "04", value);
    EXPECT_EQ(value, "50.2");
}
