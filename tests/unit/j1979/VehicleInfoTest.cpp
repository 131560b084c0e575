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
    EXPECT_EQ(Mode09->VIN, "N/A");
    EXPECT_EQ(Mode09->CalIDs, QStringList{"N/A"});
    EXPECT_EQ(Mode09->CVNs, QStringList{"N/A"});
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
}

TEST_F(ServiceTest, Mode09InitKeepsWhatItReadBeforeAConversionError) {
    answer("0900", "49 00 54 00 00 00");
    answer("0902", "49 02 01 31 47 31 4A 43 35 34 34 34 52 37 32 35 32 33 36 37");
    answer("0904", "49 04 01 4A 4D");
    EXPECT_THROW(Mode09->Init(), EConvertError);
    EXPECT_EQ(Mode09->VIN, kVin);
    EXPECT_TRUE(Mode09->CalIDs.isEmpty());
    EXPECT_EQ(Mode09->CVNs, QStringList{"N/A"});
}
