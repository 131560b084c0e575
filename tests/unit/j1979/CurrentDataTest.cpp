/*
 * Checks the PID table, the sensor rows built at start-up and the way from a reply to the text
 * shown for it. The table tests look at the rows directly, and one hands each decoder a reply made
 * to its row's length. The ServiceTest cases store a reply under its full command with answer(),
 * let Mode01->ReadCurrentData ask for it, and find what was sent in ecu->requests. Three endings
 * are kept apart throughout: a formatted value, a placeholder such as "Error" or "N/A", and an
 * EConvertError that leaves the read.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

#include "EcuFixture.h"
#include "j1979/const_str.h"

TEST(PidTable, HoldsPids01To20InOrderWithTheirConstants) {
    const auto& table = PidTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The index is the PID less one, so PID 0C (12) sits at index 11; lookups elsewhere that
        // subtract one depend on this order.
        EXPECT_EQ(table[i].Pid, static_cast<int>(i) + 1);
        // ASSERT rather than EXPECT, because the next checks dereference both pointers.
        ASSERT_NE(table[i].Name, nullptr);
        ASSERT_NE(table[i].Unit, nullptr);
        EXPECT_FALSE(table[i].Name->isEmpty()) << i;
        EXPECT_LE(table[i].Unit->size(), 10) << i;
    }
    // The two location items share a name; every other name is its own.
    QSet<QString> names;
    for (const TPidInfo& row : table) {
        names.insert(*row.Name);
    }
    // The loop above takes its length from the table itself, so this count is what pins the size:
    // 31 different names and one shared by two rows make 32 rows, PIDs 01 to 20 hex.
    EXPECT_EQ(names.size(), 31);
}

TEST(PidTable, EveryDecoderNeedsNoMoreThanItsDataBytes) {
    for (const TPidInfo& row : PidTable()) {
        EXPECT_GE(row.DataBytes, 1) << row.Pid;
        EXPECT_LE(row.DataBytes, 4) << row.Pid;
        // A row may have no decoder; its byte count is still checked above.
        if (row.Decode == nullptr)
            continue;
        // "41" + PID + exactly the row's data bytes: the decoder must not run
        // past them.
        const QString reply = QStringLiteral("41%1").arg(row.Pid, 2, 16, QLatin1Char('0')).toUpper() +
                              QString(2 * row.DataBytes, QLatin1Char('8'));
        // For a row with PID 0C and two data bytes the reply is "410C8888". A decoder that wanted
        // a third byte would find no digits to convert and throw.
        EXPECT_NO_THROW(DecodePidValue(row.Pid, reply, 5)) << row.Pid;
    }
}

TEST(InitSensorTable, FillsBothTablesWithTheInitialRows) {
    // A plain TEST has no fixture to build the service objects, so it creates them here and
    // releases them at the end.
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
        // The text follows table order, and its trailing space comes from the one added after each
        // PID.
        EXPECT_EQ(unlisted, "01 02 1C 1F 20 ");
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
    {"15", "411508FF", "0.040V - 99.2%"},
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
};

class CurrentData : public ServiceTest, public ::testing::WithParamInterface<ValueCase> {};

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
    // PID 00 alone gives "N/A". Service 02 is refused here even for 0C, which has a decoder under
    // service 01.
    const Case cases[] = {{"01", "00", "N/A"},   {"01", "1E", "Error"}, {"01", "1F", "Error"},
                          {"01", "20", "Error"}, {"01", "FF", "Error"}, {"02", "0C", "Error"},
                          {"01", "01", "Error"}, {"01", "02", "Error"}};
    for (const Case& c : cases) {
        QString value = "stale";
        Mode01->ReadCurrentData(c.service, c.pid, value);
        EXPECT_EQ(value, c.value) << c.service << c.pid;
    }
    // No reply was stored for these cases; the empty list shows that each was turned down before
    // anything was sent.
    EXPECT_TRUE(ecu->requests.isEmpty()) << ecu->requests.join(',').toStdString();
    QString value;
    // Text that is not a hex number, the empty string included, raises instead of giving "Error".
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
