#include <gtest/gtest.h>

#include <QFile>

#include "EcuFixture.h"

TEST(DecodeDtc, MapsTheFirstDigitToSystemAndDigit) {
    struct Case {
        const char* group;
        const char* code;  // "" for none
    };
    const Case cases[] = {
        {"0133", "P0133"}, {"4123", "C0123"}, {"9A27", "B1A27"}, {"C1A2", "U01A2"},
        {"F0FF", "U30FF"}, {"0000", "P0000"}, {"3FFF", "P3FFF"}, {"7000", "C3000"},
        {"B999", "B3999"}, {"a123", ""},      {"", ""},          {" 123", ""},
        {"013", ""},       {"01334", ""},     {"01X3", ""},      {"01a3", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeDtc(c.group), QString::fromLatin1(c.code)) << c.group;
    }
}

TEST(DecodeStoredDtcs, ReadsWholeBlocksOfThreeCodes) {
    struct Case {
        const char* reply;
        QStringList codes;
    };
    const Case cases[] = {
        // the demo reply, five blocks
        {"43012507360455431107129911984394919992A427439390D451E50043514151845954",
         {"P0125", "P0736", "P0455", "P1107", "P1299", "P1198", "B1491", "B1992", "B2427", "B1390", "U1451",
          "U2500", "C1141", "C1184", "C1954"}},
        {"43010000000000", {"P0100"}},
        {"43000000000000", {}},
        {"43013301330000", {"P0133", "P0133"}},  // a code twice stands twice
        {"43013300000000123456", {"P0133"}},     // 20 characters: one block
        {"4301330000000043", {"P0133"}},         // a cut second line
        {"430133a1230456", {"P0133", "P0456"}},  // a group without prefix
        {"4301", {}},
        {"7F 03 11", {}},
        {"Error", {}},
        {"DEMO", {}},
        {"0343010133000000", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeStoredDtcs(c.reply), c.codes) << c.reply;
    }
}

TEST(DecodePendingDtcs, ReadsTheCountedCodes) {
    struct Case {
        const char* reply;
        QStringList codes;
    };
    const Case cases[] = {
        {"4702012304560000", {"P0123", "P0456"}},
        {"4700", {}},
        {"470301230456", {"P0123", "P0456"}},  // count above the codes present
        {"47030123045", {"P0123"}},            // a cut group gives no code
        {"4701000001230456", {}},
        {"47FF0123", {"P0123"}},
        {"7F 07 11", {}},
        {"DEMO", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodePendingDtcs(c.reply), c.codes) << c.reply;
    }
    EXPECT_EQ(ConversionErrorOf([] { DecodePendingDtcs("47XY0123"); }),
              "'$XY' ist kein gültiger Integerwert");
    EXPECT_EQ(ConversionErrorOf([] { DecodePendingDtcs("47"); }), "'$' ist kein gültiger Integerwert");
    EXPECT_EQ(ConversionErrorOf([] { DecodePendingDtcs("470"); }), "'$0' ist kein gültiger Integerwert");
}

TEST_F(ServiceTest, CodeReadsAndClearSendTheirRequests) {
    answer("03", "43 01 33 00 00 00 00");
    answer("07", "47 01 04 56");
    EXPECT_EQ(Mode03->ReadStoredDtcs().Codes, QStringList({"P0133"}));
    EXPECT_EQ(Mode07->ReadPendingDtcs().Codes, QStringList({"P0456"}));
    EXPECT_EQ(ecu->requests, QStringList({"03", "07"}));
}

TEST_F(ServiceTest, ClearDtcsIsTrueOnlyForExactly44) {
    struct Case {
        const char* reply;  // nullptr: no answer
        bool cleared;
    };
    const Case cases[] = {{"44", true},    {"44 44", false}, {"7F 04 22", false},
                          {"DEMO", false}, {nullptr, false}, {"44 00", false}};
    for (const Case& c : cases) {
        ecu->replies.clear();
        if (c.reply != nullptr) {
            answer("04", c.reply);
        }
        EXPECT_EQ(ClearDtcs(), c.cleared) << (c.reply ? c.reply : "no answer");
    }
}

TEST(ParseTroubleCodeLine, SplitsCodeAndTrimmedDescription) {
    struct Case {
        QByteArray line;
        QString code;
        QString description;
    };
    const Case cases[] = {
        {"P0133 O2 Sensor Circuit Slow Response", "P0133", "O2 Sensor Circuit Slow Response"},
        {"P0133\tSlow response\t ", "P0133", "Slow response"},
        {"P01", "P01", ""},
        {"", "", ""},
        {"P0133", "P0133", ""},
        {"P0133Text", "P0133", "Text"},
        {"P0133 " + QByteArray(200, 'x'), "P0133", QString(127, QLatin1Char('x'))},
        {"P0133 K\xFChlmittel \x80", "P0133", QStringView(u"K\u00FChlmittel \u20AC").toString()},
        {"\xC4\xD6\xDC\xE4\xF6 x", QStringView(u"\u00C4\u00D6\u00DC\u00E4\u00F6").toString(), "x"},
    };
    for (const Case& c : cases) {
        const TTroubleCodeEntry entry = ParseTroubleCodeLine(c.line);
        EXPECT_EQ(entry.Code, c.code) << c.line.toStdString();
        EXPECT_EQ(entry.Description, c.description) << c.line.toStdString();
    }
}

class TroubleCodeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CreateServiceObjects();
    }
    void TearDown() override { ReleaseServiceObjects(); }
    QString write(const QByteArray& content) {
        const QString path = dir.filePath("dtc-gb.dat");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(TroubleCodeFileTest, LoadsOneEntryPerLineInFileOrder) {
    LoadTroubleCodeFile(
        write("P0125 Insufficient coolant temperature\r\n"
              "P0125 for closed loop fuel control\r\n"
              "\r\n"
              "P07\n"
              "p0455 lower case\n"
              "P0455 Evaporative emission system leak detected (large leak)\n"));
    ASSERT_EQ(TroubleCodeTexts->size(), 6);
    EXPECT_EQ(TroubleCodeTexts->at(2), (TTroubleCodeEntry{"", ""}));
    EXPECT_EQ(TroubleCodeTexts->at(3), (TTroubleCodeEntry{"P07", ""}));
    EXPECT_EQ(TroubleCodeDescriptions("P0125"),
              QStringList({"Insufficient coolant temperature", "for closed loop fuel control"}));
    EXPECT_EQ(TroubleCodeDescriptions("P0455"),
              QStringList({"Evaporative emission system leak detected (large leak)"}));
    EXPECT_EQ(TroubleCodeDescriptions("p0125"), QStringList());
    EXPECT_EQ(TroubleCodeDescriptions("P0736"), QStringList());
    EXPECT_EQ(TroubleCodeDescriptions(""), QStringList());  // the empty line matches no code
}

TEST_F(TroubleCodeFileTest, AMissingFileRaisesAndLeavesTheTableEmpty) {
    LoadTroubleCodeFile(write("P0125 loaded before\n"));
    ASSERT_EQ(TroubleCodeTexts->size(), 1);
    EXPECT_THROW(LoadTroubleCodeFile(dir.filePath("missing.dat")), EInOutError);
    EXPECT_TRUE(TroubleCodeTexts->isEmpty());
}

// A file emptied, cut short or replaced by something else is said to be
// damaged, by name, and gives no descriptions at all, as a missing one.
TEST_F(TroubleCodeFileTest, ADamagedFileIsNamedAndGivesNoDescriptions) {
    QByteArray random;
    for (int i = 0; i < 2000; ++i) random.append(static_cast<char>((i * 7919 + 13) % 251));
    const struct {
        const char* name;
        QByteArray content;
        const char* why;
    } cases[] = {
        {"empty", "", "it is empty"},
        {"cut short", "P0125 Insufficient coolant temperature\r\nP0133 O2 Sensor Circ",
         "its last line is cut short"},
        {"random bytes", random, "line 1 holds bytes that are not text"},
        {"a NUL in the third line", QByteArray("P0125 a\r\nP0133 b\r\nP0171 c\0d\r\n", 29),
         "line 3 holds bytes that are not text"},
        {"text of something else", "[General]\r\nPort=COM1\r\n", "no line begins with a trouble code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTroubleCodeFile(write("P0125 loaded before\n"));
        ASSERT_EQ(TroubleCodeTexts->size(), 1);
        const QString path = write(c.content);
        try {
            LoadTroubleCodeFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EInOutError& e) {
            EXPECT_EQ(
                QString::fromStdString(e.what()),
                QStringLiteral("The trouble code description file \"%1\" is damaged (%2): the codes are "
                               "shown without descriptions")
                    .arg(QDir::toNativeSeparators(path), QLatin1String(c.why)));
        }
        EXPECT_TRUE(TroubleCodeTexts->isEmpty());
        EXPECT_EQ(TroubleCodeDescriptions("P0125"), QStringList());
    }
}
