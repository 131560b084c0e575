// The capture writer: what the file holds after each exchange (and so after a
// kill), a file that cannot be written, and --mask-vin in each layout a VIN
// comes in.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/Capture.h"
#include "link/CaptureMask.h"

namespace {

QByteArray ContentOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QList<QByteArray> ChunkLinesOf(const QByteArray& content) {
    QList<QByteArray> lines;
    for (const QByteArray& line : content.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            lines << line.simplified();
    return lines;
}

TEST(Capture, EachExchangeIsOnDiskWholeWhenItEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    QStringList told;
    TCaptureWriter capture(path, false, [&](const QString& m) { told << m; });
    ASSERT_TRUE(capture.Active());
    capture.PortOpened(QStringLiteral("/dev/ttyUSB0"), 38400);
    const QByteArray header = ContentOf(path);
    EXPECT_TRUE(header.startsWith("# torqlyn capture 1\n# program: "));
    EXPECT_TRUE(header.contains("\n# port: /dev/ttyUSB0\n# baud: 38400\n")) << header.toStdString();

    capture.Sent("ATZ\r");
    capture.Received("ATZ\r\r\rELM32");
    // Nothing of an exchange under way is on disk: what a kill leaves is whole.
    EXPECT_EQ(ContentOf(path), header);
    capture.Received("3 v1.1\r\r>");
    capture.ExchangeEnd();
    const QList<QByteArray> lines = ChunkLinesOf(ContentOf(path));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith("> 41 54 5A 0D |ATZ.|")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("< 41 54 5A 0D 0D 0D 45 4C 4D 33 32 |ATZ...ELM32|"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("< 33 20 76 31 2E 31 0D 0D 3E |3 v1.1..>|")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(" end")) << lines[3].toStdString();
    EXPECT_TRUE(ContentOf(path).endsWith("# chip: ELM323 v1.1\n")) << "the chip found, from its reset reply";
    EXPECT_TRUE(told.isEmpty());
}

TEST(Capture, AFileThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString path;
        const char* told;
    };
    const Case cases[] = {
        {"cannot be created", dir.filePath(QStringLiteral("no/such/folder/capture.txt")),
         "could not be created"},
        // Every write to /dev/full fails as on a full disk.
        {"disk full", QStringLiteral("/dev/full"), "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList told;
        TCaptureWriter capture(c.path, false, [&](const QString& m) { told << m; });
        for (int i = 0; i < 3; ++i) {
            capture.Sent("0100\r");
            capture.Received("41 00 BE 1F E8 11\r\r>");
            capture.ExchangeEnd();
        }
        EXPECT_FALSE(capture.Active());
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String(c.told))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String("goes on"))) << told[0].toStdString();
    }
}

// WVWZZZ1JZ3W386752 in the layouts a chip gives it, and what --mask-vin leaves.
TEST(Capture, MaskVinZeroesTheSerialInEveryLayout) {
    const QString vin = QStringLiteral("WVWZZZ1JZ3W386752");
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray masked;
    };
    const Case cases[] = {
        {"K-line messages",
         "49 02 01 00 00 00 57\r49 02 02 56 57 5A 5A\r49 02 03 5A 31 4A 5A\r49 02 04 33 57 33 38\r"
         "49 02 05 36 37 35 32\r\r>",
         "49 02 01 00 00 00 57\r49 02 02 56 57 5A 5A\r49 02 03 5A 31 4A 5A\r49 02 04 33 57 30 30\r"
         "49 02 05 30 30 30 30\r\r>"},
        {"K-line with headers, a header byte and a checksum equal to VIN characters",
         "48 6B 10 49 02 01 00 00 00 57 33\r48 6B 10 49 02 02 56 57 5A 5A 36\r"
         "48 6B 10 49 02 03 5A 31 4A 5A 33\r48 6B 10 49 02 04 33 57 33 38 32\r"
         "48 6B 10 49 02 05 36 37 35 32 57\r\r>",
         "48 6B 10 49 02 01 00 00 00 57 33\r48 6B 10 49 02 02 56 57 5A 5A 36\r"
         "48 6B 10 49 02 03 5A 31 4A 5A 33\r48 6B 10 49 02 04 33 57 30 30 32\r"
         "48 6B 10 49 02 05 30 30 30 30 57\r\r>"},
        {"CAN frames", "014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4A 5A 33\r2: 57 33 38 36 37 35 32\r\r>",
         "014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4A 5A 33\r2: 57 30 30 30 30 30 30\r\r>"},
        {"CAN frames with headers, spaces off",
         "7E81014490201575657\r7E8215A5A5A314A5A33\r7E82257333836373532\r\r>",
         "7E81014490201575657\r7E8215A5A5A314A5A33\r7E82257303030303030\r\r>"},
        {"text", "VIN WVWZZZ1JZ3W386752\r>", "VIN WVWZZZ1JZ3W000000\r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        MaskVin(bytes, vin);
        EXPECT_EQ(bytes, c.masked);
    }
}

// A reply to "0902" whose VIN could not be read: the serial's places in the
// layout J1979 gives the VIN are zeros, and nothing else is touched: not the
// maker's part, not a header, a checksum, a PCI byte or a frame number that
// happens to equal a character.
TEST(Capture, MaskVinCharactersZeroesOnlyTheSerialsPlaces) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray masked;
    };
    const Case cases[] = {
        {"K-line, cut in the fourth message",
         "49 02 01 00 00 00 57\r49 02 02 56 57 5A 5A\r49 02 03 5A 31 4A 5A\r49 02 04 33 57 33",
         "49 02 01 00 00 00 57\r49 02 02 56 57 5A 5A\r49 02 03 5A 31 4A 5A\r49 02 04 33 57 30"},
        {"K-line with headers and checksums like characters, the last message cut",
         "48 6B 10 49 02 04 33 57 33 38 32\r48 6B 10 49 02 05 36 37 35",
         "48 6B 10 49 02 04 33 57 30 30 32\r48 6B 10 49 02 05 30 30 30"},
        {"K-line as the log joins it, headers on", "486B104902043357333807486B1049020536373532E7",
         "486B104902043357303007486B1049020530303030E7"},
        {"CAN frames, the last one cut", "014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4A 5A 33\r2: 57 33 38 36",
         "014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4A 5A 33\r2: 57 30 30 30"},
        {"CAN with headers and PCI bytes",
         "7E8 10 14 49 02 01 57 56 57\r7E8 21 5A 5A 5A 31 4A 5A 33\r7E8 22 57 33 38 36 37 35 32",
         "7E8 10 14 49 02 01 57 56 57\r7E8 21 5A 5A 5A 31 4A 5A 33\r7E8 22 57 30 30 30 30 30 30"},
        {"CAN with headers as the log joins it",
         "7E8 10 14 49 02 01 57 56 57 7E8 21 5A 5A 5A 31 4A 5A 33 7E8 22 57 33 38 36 37 35 32",
         "7E8 10 14 49 02 01 57 56 57 7E8 21 5A 5A 5A 31 4A 5A 33 7E8 22 57 30 30 30 30 30 30"},
        {"no VIN message at all", "NO DATA\r\r>", "NO DATA\r\r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        MaskVinCharacters(bytes);
        EXPECT_EQ(bytes, c.masked);
    }
}

// The activity log of a run with --mask-vin: the VIN the capture learnt is
// masked in every layout the log writes a reply in, a reply to "0902" whose
// VIN is not known by the serial's places; time stamps and other lines stay.
TEST(Capture, TheLogOfAMaskedRunHoldsNoSerial) {
    TVinMasker masker;
    masker.Learn(QStringLiteral("WVWZZZ1JZ3W386752"));
    struct Case {
        const char* line;
        const char* masked;
    };
    const Case cases[] = {
        {"4.1.27 12:25:01 - S: 0902", "4.1.27 12:25:01 - S: 0902"},
        {"4.1.27 12:25:01 - R: 4902010000005749020256575A5A4902035A314A5A4902043357333849020536373532",
         "4.1.27 12:25:01 - R: 4902010000005749020256575A5A4902035A314A5A4902043357303049020530303030"},
        {"4.1.27 12:25:01 - R: 014 0:490201575657 1:5A5A5A314A5A33 2:57333836373532",
         "4.1.27 12:25:01 - R: 014 0:490201575657 1:5A5A5A314A5A33 2:57303030303030"},
        {"4.1.27 12:25:01 - R: 7E81014490201575657 7E8215A5A5A314A5A33 7E82257333836373532",
         "4.1.27 12:25:01 - R: 7E81014490201575657 7E8215A5A5A314A5A33 7E82257303030303030"},
        {"4.1.27 12:25:01 - R: 4902053637", "4.1.27 12:25:01 - R: 4902053030"},
        {"4.1.27 12:25:02 - S: 0100", "4.1.27 12:25:02 - S: 0100"},
        {"4.1.27 12:25:02 - R: 4100BE1FE811", "4.1.27 12:25:02 - R: 4100BE1FE811"},
        {"4.1.27 12:25:03 - Report for WVWZZZ1JZ3W386752", "4.1.27 12:25:03 - Report for WVWZZZ1JZ3W000000"},
        {"4.1.27 12:25:04 - Kühlmittel 83 °C – WVWZZZ1JZ3W386752 €",
         "4.1.27 12:25:04 - Kühlmittel 83 °C – WVWZZZ1JZ3W000000 €"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(masker.MaskLogLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.masked)) << c.line;
    }
}

// The writer learns the VIN from the reply to "0902" and masks it there, in a
// reply split across chunks, and wherever it turns up later.
TEST(Capture, MaskVinInTheFileAcrossChunks) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    TCaptureWriter capture(path, true, {});
    capture.SetVinFinder([](const QByteArray& reply) {
        return reply.contains("2: 57 33") ? QStringLiteral("WVWZZZ1JZ3W386752") : QString();
    });
    capture.Sent("0902\r");
    capture.Received("014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4A 5A 33\r2: 57 33 38 3");
    capture.Received("6 37 35 32\r\r>");
    capture.ExchangeEnd();
    capture.Sent("ATXX\r");
    capture.Received("WVWZZZ1JZ3W386752\r>");
    capture.ExchangeEnd();
    const QByteArray content = ContentOf(path);
    EXPECT_TRUE(content.contains("# mask-vin: "));
    const QList<QByteArray> lines = ChunkLinesOf(content);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[1].contains("|014.0: 49 02 01 57 56 57.1: 5A 5A 5A 31 4A 5A 33.2: 57 30 30 3|"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("|0 30 30 30..>|")) << lines[2].toStdString();
    EXPECT_TRUE(lines[5].contains("|WVWZZZ1JZ3W000000.>|")) << lines[5].toStdString();
    EXPECT_FALSE(content.contains("386752"));
}

}  // namespace
