#include <gtest/gtest.h>

#include "EcuFixture.h"

namespace {

const QString kVin = QStringLiteral("1G1JC5444R7252367");

// "0902" of a K-line ECU: five numbered messages, three zero bytes in front.
QString KLineVinReply(const QString& vin, int messages = 5) {
    const QByteArray bytes = QByteArray(3, '\0') + vin.toLatin1();
    QString reply;
    for (int m = 0; m < messages; ++m) {
        reply += QStringLiteral("4902%1").arg(m + 1, 2, 10, QLatin1Char('0')) +
                 bytes.mid(4 * m, 4).toHex().toUpper();
    }
    return reply;
}

QString Blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

}  // namespace

TEST(DecodeVin, ReadsTheOneMessageAndTheNumberedLayouts) {
    struct Case {
        QString reply;
        QString vin;
    };
    const QString hex = kVin.toLatin1().toHex().toUpper();
    const Case cases[] = {
        {"490201" + hex, kVin},
        {"490201" + hex + "41", kVin},  // a trailing byte is not read
        {KLineVinReply(kVin), kVin},
        {KLineVinReply("WDB2030461A123456") + "490206", "WDB2030461A123456"},
        // a second ECU's answer after the five messages is not read
        {KLineVinReply(kVin) + KLineVinReply("WDB2030461A123456"), kVin},
        {KLineVinReply(kVin) + "7F0912", kVin},
        // a zero byte becomes a character of its own
        {"49020100" + hex.left(32), QString(QChar(0)) + kVin.left(16)},
    };
    for (const Case& c : cases) {
        QString vin = "N/A";
        EXPECT_TRUE(DecodeVin(c.reply, vin)) << c.reply.toStdString();
        EXPECT_EQ(vin, c.vin) << c.reply.toStdString();
    }
}

TEST(DecodeVin, KeepsTheVinWithoutResponseCodeAndRaisesForShortReplies) {
    QString vin = "N/A";
    EXPECT_FALSE(DecodeVin("Error", vin));
    EXPECT_FALSE(DecodeVin("7F 09 12", vin));
    EXPECT_EQ(vin, "N/A");
    struct Case {
        QString reply;
        QString message;
    };
    const Case cases[] = {
        {"490201314731", "'$' ist kein gültiger Integerwert"},
        {"490201" + kVin.left(16).toLatin1().toHex(), "'$' ist kein gültiger Integerwert"},
        {"49020131473G", "'$3G' ist kein gültiger Integerwert"},
        {KLineVinReply(kVin, 4), "'$' ist kein gültiger Integerwert"},  // message 5 missing
        {KLineVinReply(kVin).left(67), "'$3' ist kein gültiger Integerwert"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConversionErrorOf([&] { DecodeVin(c.reply, vin); }), c.message) << c.reply.toStdString();
    }
    // The VIN is emptied before its bytes are read and keeps those read.
    vin = "N/A";
    EXPECT_THROW(DecodeVin("490201314731", vin), EConvertError);
    EXPECT_EQ(vin, "1G1");
    vin = "N/A";
    EXPECT_THROW(DecodeVin(KLineVinReply(kVin, 4), vin), EConvertError);
    EXPECT_EQ(vin, "");
}

TEST(DecodeCalIds, ReadsSixteenBytesPerIdBlankingZeroBytes) {
    struct Case {
        QString reply;
        QStringList ids;
    };
    const Case cases[] = {
        // the demo reply
        {"490402"
         "4A4D422A3336373631353030"
         "00000000"
         "4A4D422A3437383732363131"
         "00000000",
         {"JMB*36761500" + Blanks(4), "JMB*47872611" + Blanks(4)}},
        {"490401"
         "4A4D4200" +
             QString(24, '0'),
         {"JMB" + Blanks(13)}},
        {"490400", {}},
        // numbered messages, four per ID
        {"49040141424344"
         "49040245464748"
         "49040349000000"
         "49040400000000",
         {"ABCDEFGHI" + Blanks(7)}},
        {"49040141424344"
         "49040245464748"
         "49040349000000"
         "49040400000000"
         "49040531323334"
         "49040635363738"
         "49040739303132"
         "49040833343536",
         {"ABCDEFGHI" + Blanks(7), "1234567890123456"}},
    };
    for (const Case& c : cases) {
        QStringList ids{"N/A"};
        EXPECT_TRUE(DecodeCalIds(c.reply, ids)) << c.reply.toStdString();
        EXPECT_EQ(ids, c.ids) << c.reply.toStdString();
    }
    QStringList ids{"N/A"};
    EXPECT_FALSE(DecodeCalIds("DEMO", ids));
    EXPECT_EQ(ids, QStringList{"N/A"});
    EXPECT_THROW(DecodeCalIds("490401"
                              "4A4D42",
                              ids),
                 EConvertError);
    EXPECT_THROW(DecodeCalIds("4904", ids), EConvertError);
    // two of the four messages of an ID
    EXPECT_THROW(DecodeCalIds("49040141424344"
                              "49040245464748",
                              ids),
                 EConvertError);
}

TEST(DecodeCvns, CopiesEightDigitsPerCvnUnconverted) {
    struct Case {
        QString reply;
        QStringList cvns;
    };
    const Case cases[] = {
        {"4906021791BC8216E062BE", {"1791BC82", "16E062BE"}},
        {"490600", {}},
        {"4906021791BC8216E0", {"1791BC82", "16E0"}},  // short: short texts
        {"490603", {"", "", ""}},
        {"4906011791BC82", {"1791BC82"}},
        {"4906011791BC82"
         "49060216E062BE",
         {"1791BC82", "16E062BE"}},  // numbered messages
        {"4906011791BC82"
         "49060216E062BE"
         "4906015C1E7A93",
         {"1791BC82", "16E062BE"}},  // and a second ECU's
        // one CVN, then a second ECU's answer of two: not numbered messages
        {"4906011791BC82"
         "49060216E062BE0F42D1B6",
         {"1791BC82"}},
    };
    for (const Case& c : cases) {
        QStringList cvns{"N/A"};
        EXPECT_TRUE(DecodeCvns(c.reply, cvns)) << c.reply.toStdString();
        EXPECT_EQ(cvns, c.cvns) << c.reply.toStdString();
    }
    QStringList cvns;
    EXPECT_THROW(DecodeCvns("4906", cvns), EConvertError);
}

TEST_F(ServiceTest, Mode09InitAsksOnlyForTheSupportedPids) {
    answer("0900", "49 00 C0 00 00 00");
    answer("0901", "49 01 05");
    answer("0902", "Error");
    EXPECT_TRUE(Mode09->Init());
    EXPECT_EQ(ecu->requests, QStringList({"0900", "0901", "0902"}));
    // Asked for and not read is not the "N/A" of an item the car does not list.
    EXPECT_EQ(Mode09->VIN, "not read (not a VIN message: Error)");
    EXPECT_EQ(Mode09->CalIDs, QStringList{"N/A"});
    EXPECT_EQ(Mode09->CVNs, QStringList{"N/A"});
    EXPECT_EQ(Mode09->NotReadRemark(), "VIN not read (not a VIN message: Error)");
}

TEST_F(ServiceTest, Mode09InitReadsAKLineEcuAndResetsFieldsOfAnEarlierRun) {
    Mode09->VIN = "OLD";
    Mode09->CVNs = {"00000000"};
    answer("0900", "49 00 54 00 00 00");  // $02, $04, $06
    const QString vin = KLineVinReply(kVin);
    QString spaced;
    for (int i = 0; i < vin.size(); i += 2) {
        spaced += vin.mid(i, 2) + (i % 14 == 12 ? "\r" : " ");
    }
    answer("0902", spaced.trimmed());
    answer("0904", "49 04 01 41 42 43 44\r49 04 02 45 46 47 48\r49 04 03 49 00 00 00\r49 04 04 00 00 00 00");
    answer("0906", "49 06 00");
    EXPECT_TRUE(Mode09->Init());
    EXPECT_EQ(ecu->requests, QStringList({"0900", "0902", "0904", "0906"}));
    EXPECT_EQ(Mode09->VIN, kVin);
    EXPECT_EQ(Mode09->CalIDs, QStringList{"ABCDEFGHI" + Blanks(7)});
    EXPECT_TRUE(Mode09->CVNs.isEmpty());
    EXPECT_TRUE(Mode09->AllRead());
}

// A reply cut short no longer ends the step: that item is not read, and the
// items after it are still asked for.
TEST_F(ServiceTest, Mode09InitTellsAnItemCutShortAndGoesOn) {
    answer("0900", "49 00 54 00 00 00");
    answer("0902", "49 02 01 31 47 31 4A 43 35 34 34 34 52 37 32 35 32 33 36 37");
    answer("0904", "49 04 01 4A 4D");
    answer("0906", "49 06 01 17 91 BC 82");
    EXPECT_TRUE(Mode09->Init());
    EXPECT_EQ(Mode09->VIN, kVin);
    EXPECT_EQ(Mode09->CalIDs, QStringList{"not read (answer cut short)"});
    EXPECT_EQ(Mode09->CVNs, QStringList{"1791BC82"});
    EXPECT_FALSE(Mode09->AllRead());
    EXPECT_EQ(Mode09->NotReadRemark(), "calibration IDs not read (answer cut short)");
}

namespace {

enum class TVinBus { Elm323, Elm327KLine, Elm327Can };

// The VIN "WVWZZZ1JZ3W386752" as a K-line ECU sends it: message n of five,
// "49 02 0n" and four bytes, the first three of message 1 zero.
QString KLineVinMessage(int n, const QString& vin = QStringLiteral("WVWZZZ1JZ3W386752")) {
    const QByteArray bytes = QByteArray(3, '\0') + vin.toLatin1();
    QStringList hex{"49", "02", QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))};
    for (char b : bytes.mid(4 * (n - 1), 4)) hex << QString::fromLatin1(QByteArray(1, b).toHex().toUpper());
    return hex.join(' ');
}
QString KLineVinMessages(std::initializer_list<int> order,
                         const QString& vin = QStringLiteral("WVWZZZ1JZ3W386752")) {
    QStringList lines;
    for (int n : order) lines << KLineVinMessage(n, vin);
    return lines.join('\r');
}

struct TVinCase {
    const char* what;
    TVinBus bus;
    const char* bitmap;  // the reply to "0900"; nullptr: NO DATA
    QString vinReply;    // the reply to "0902"
    const char* vin;     // what Mode09->VIN then holds
};

void PrintTo(const TVinCase& c, std::ostream* os) {
    *os << c.what;
}

// CAN frames as an ELM327 prints them without headers: the byte count, then
// numbered frames of seven bytes (six in the first), the last one padded.
QString CanFrames(const QByteArray& message) {
    QStringList lines{QStringLiteral("%1").arg(message.size(), 3, 16, QLatin1Char('0')).toUpper()};
    QByteArray rest = message;
    for (int frame = 0; !rest.isEmpty(); ++frame) {
        const int take = frame == 0 ? 6 : 7;
        QByteArray bytes = rest.left(take);
        rest = rest.mid(take);
        bytes.append(QByteArray(take - bytes.size(), '\0'));
        lines << QString::number(frame % 16, 16).toUpper() + ": " +
                     QString::fromLatin1(bytes.toHex(' ').toUpper());
    }
    return lines.join('\r');
}
QString CanVin(int zeros, const QByteArray& vin = "WVWZZZ1JZ3W386752") {
    return CanFrames(QByteArray::fromHex("490201") + QByteArray(zeros, '\0') + vin);
}

const TVinCase kVinCases[] = {
    // Zero bytes in front of the 17 characters are no part of the VIN.
    {"CAN, no padding", TVinBus::Elm327Can, "49 00 54 00 00 00", CanVin(0), "WVWZZZ1JZ3W386752"},
    {"CAN, one zero byte in front", TVinBus::Elm327Can, "49 00 54 00 00 00", CanVin(1), "WVWZZZ1JZ3W386752"},
    {"CAN, three zero bytes in front", TVinBus::Elm327Can, "49 00 54 00 00 00", CanVin(3),
     "WVWZZZ1JZ3W386752"},
    {"CAN, a bell in the VIN", TVinBus::Elm327Can, "49 00 54 00 00 00",
     CanVin(0,
            "WVWZZZ1JZ3W38\x07"
            "752"),
     "not read (control character in the answer)"},
    {"CAN, an escape in the VIN", TVinBus::Elm327Can, "49 00 54 00 00 00",
     CanVin(3,
            "WVWZZZ1JZ3W38\x1b"
            "752"),
     "not read (control character in the answer)"},
    {"CAN, 17 zero bytes", TVinBus::Elm327Can, "49 00 54 00 00 00", CanVin(0, QByteArray(17, '\0')),
     "not read (control character in the answer)"},
    {"CAN, refused", TVinBus::Elm327Can, "49 00 54 00 00 00", "7F 09 12",
     "not read (negative response: 7F 09 12)"},
    // K-line messages go in the order of their numbers.
    {"ELM323, in order", TVinBus::Elm323, "49 00 01 54 00 00 00", KLineVinMessages({1, 2, 3, 4, 5}),
     "WVWZZZ1JZ3W386752"},
    {"ELM323, out of order", TVinBus::Elm323, "49 00 01 54 00 00 00", KLineVinMessages({2, 1, 3, 5, 4}),
     "WVWZZZ1JZ3W386752"},
    {"ELM323, backwards", TVinBus::Elm323, "49 00 01 54 00 00 00", KLineVinMessages({5, 4, 3, 2, 1}),
     "WVWZZZ1JZ3W386752"},
    {"ELM327 ISO 9141-2, out of order", TVinBus::Elm327KLine, "49 00 01 54 00 00 00",
     KLineVinMessages({3, 1, 2, 5, 4}), "WVWZZZ1JZ3W386752"},
    {"ELM323, message 3 missing", TVinBus::Elm323, "49 00 01 54 00 00 00", KLineVinMessages({1, 2, 4, 5}),
     "not read (message 3 missing)"},
    {"ELM323, message 1 missing", TVinBus::Elm323, "49 00 01 54 00 00 00", KLineVinMessages({2, 3, 4, 5}),
     "not read (messages of several ECUs mixed)"},
    {"ELM327 ISO 9141-2, message 5 missing", TVinBus::Elm327KLine, "49 00 01 54 00 00 00",
     KLineVinMessages({1, 2, 3, 4}), "not read (answer cut short)"},
    {"ELM323, two ECUs' messages in turn", TVinBus::Elm323, "49 00 01 54 00 00 00",
     KLineVinMessage(1) + "\r" + KLineVinMessage(1, "1G1JC5444R7252367") + "\r" + KLineVinMessage(2) + "\r" +
         KLineVinMessage(2, "1G1JC5444R7252367") + "\r" + KLineVinMessages({3, 4, 5}),
     "not read (messages of several ECUs mixed)"},
    {"ELM323, a control character", TVinBus::Elm323, "49 00 01 54 00 00 00",
     KLineVinMessages({1, 2, 3}) + "\r49 02 04 33 57 0D 38\r" + KLineVinMessage(5),
     "not read (control character in the answer)"},
    {"ELM323, another ECU refuses first", TVinBus::Elm323, "49 00 01 54 00 00 00",
     "7F 09 12\r" + KLineVinMessages({1, 2, 3, 4, 5}), "WVWZZZ1JZ3W386752"},
    {"ELM323, NO DATA", TVinBus::Elm323, "49 00 01 54 00 00 00", "NO DATA", "not read (no answer: NO DATA)"},
    // Without a bitmap the VIN is still asked for, once.
    {"ELM323, 0900 not answered", TVinBus::Elm323, nullptr, KLineVinMessages({1, 2, 3, 4, 5}),
     "WVWZZZ1JZ3W386752"},
    {"CAN, 0900 not answered", TVinBus::Elm327Can, nullptr, CanVin(3), "WVWZZZ1JZ3W386752"},
    {"CAN, bitmap cut short", TVinBus::Elm327Can, "49 00 54", CanVin(0), "WVWZZZ1JZ3W386752"},
    {"ELM323, 0900 and 0902 not answered", TVinBus::Elm323, nullptr, "NO DATA",
     "not read (no answer: NO DATA)"},
};

class Mode09Vin : public ServiceTest, public ::testing::WithParamInterface<TVinCase> {};

}  // namespace

TEST_P(Mode09Vin, IsTheSeventeenCharactersOrNotReadWithTheReason) {
    const TVinCase& c = GetParam();
    ChipFamily = c.bus == TVinBus::Elm323 ? TChipFamily::Elm323 : TChipFamily::Elm327;
    ObdProtocol = c.bus == TVinBus::Elm327Can ? 6 : c.bus == TVinBus::Elm327KLine ? 3 : 0;
    answer("0900", c.bitmap != nullptr ? QString::fromLatin1(c.bitmap) : QStringLiteral("NO DATA"));
    answer("0901", "49 01 05");
    answer("0902", c.vinReply);
    answer("0904", "NO DATA");
    answer("0906", "NO DATA");
    EXPECT_TRUE(Mode09->Init());
    EXPECT_EQ(Mode09->VIN, QString::fromLatin1(c.vin));
    EXPECT_EQ(ecu->requests.count("0902"), 1);
    EXPECT_EQ(Mode09->VinNotRead.isEmpty(), !Mode09->VIN.startsWith("not read"));
    if (c.bitmap == nullptr || QString::fromLatin1(c.bitmap) == "49 00 54") {
        // Each item once, and the message count only on the bitmap's word.
        EXPECT_EQ(ecu->requests, QStringList({"0900", "0902", "0904", "0906"}));
        EXPECT_EQ(Mode09->CalIDs, QStringList{"not read (no answer: NO DATA)"});
        EXPECT_EQ(Mode09->CVNs, QStringList{"not read (no answer: NO DATA)"});
    }
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, Mode09Vin, ::testing::ValuesIn(kVinCases));

// The numbered K-line messages of an item in the order of their numbers, each
// sender's on its own; what cannot be put together is a problem, not a reply.
TEST(InfoAnswerOf, PutsEachSendersMessagesInTheOrderOfTheirNumbers) {
    const QString m1 = "49040141424344", m2 = "49040245464748", m3 = "49040349000000", m4 = "49040400000000";
    const QString n1 = "49040131323334", n2 = "49040235363738";
    struct Case {
        const char* what;
        QStringList messages;
        QStringList senders;  // empty: no headers
        QString reply;
        QString problem;
    };
    const Case cases[] = {
        {"in order", {m1, m2, m3, m4}, {}, m1 + m2 + m3 + m4, ""},
        {"out of order", {m3, m1, m4, m2}, {}, m1 + m2 + m3 + m4, ""},
        {"a refusal first", {"7F0912", m2, m1, m3, m4}, {}, m1 + m2 + m3 + m4, ""},
        {"message 2 lost", {m1, m3, m4}, {}, "", "message 2 missing"},
        {"message 1 lost", {m2, m3, m4}, {}, "", "messages of several ECUs mixed"},
        {"two ECUs in turn", {m1, m2, m3, m4, n1, n2}, {}, m1 + m2 + m3 + m4 + n1 + n2, ""},
        {"two ECUs taking turns", {m1, n1, m2, n2, m3, m4}, {}, "", "messages of several ECUs mixed"},
        // With headers each sender's messages go together, the first sender's read.
        {"two senders taking turns",
         {m2, n1, m1, n2, m4, m3},
         {"10", "1A", "10", "1A", "10", "10"},
         m1 + m2 + m3 + m4,
         ""},
        {"the other sender's message lost",
         {m1, n2, m2, m3, m4},
         {"10", "1A", "10", "10", "10"},
         m1 + m2 + m3 + m4,
         ""},
    };
    for (const Case& c : cases) {
        const TInfoAnswer answer = InfoAnswerOf(c.messages, c.senders, "4904", TReplyLayout::KLine);
        EXPECT_EQ(answer.Reply, c.reply) << c.what;
        EXPECT_EQ(answer.Problem, c.problem) << c.what;
    }
}
