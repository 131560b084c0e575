// torqlyn-cli --capture against the simulator, then --replay of that capture:
// the companion prints on the replay what it printed on the live run, over the
// real serial port both times, on both chips, paced, also with faults on the
// line; a capture cut by a kill replays its whole exchanges; --mask-vin leaves
// no serial number in the capture or the log; files that are no capture are
// refused; a request the capture does not hold is "not read".
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>
#include <thread>
#include <vector>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"

namespace {

TRun RunCli(const QStringList& args) {
    return RunProgram(QStringLiteral(TORQLYN_CLI_PATH), args);
}

std::unique_ptr<elmsim::Simulator> StartSimulator(elmsim::Options options) {
    auto sim = std::make_unique<elmsim::Simulator>(std::move(options));
    std::string error;
    EXPECT_TRUE(sim->start(&error)) << error;
    return sim;
}

QStringList Args(const QString& command) {
    return command.split(QLatin1Char(' '));
}

TEST(CaptureReplay, TheCompanionPrintsTheSameOnTheReplayAsLive) {
    struct Case {
        const char* name;
        const char* chip;
        std::vector<const char*> faults;
    };
    const Case cases[] = {
        {"ELM323, paced", "elm323", {}},
        {"ELM327 on CAN, paced", "elm327", {}},
        {"ELM323 with chance faults",
         "elm323",
         {"split,chance=0.3,chunk=3,gap=20", "garbage,chance=0.1", "no-prompt,chance=0.1"}},
    };
    const QStringList commands{"status", "dtc", "vin", "freeze", "read 0C 0D 05"};
    QTemporaryDir dir;
    // Paced sessions take their time: the cases run side by side, each on a
    // simulator of its own.
    const auto session = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        elmsim::Options options;
        options.chip = c.chip;
        options.seed = 7;
        for (const char* rule : c.faults) {
            elmsim::FaultRule fault;
            ASSERT_TRUE(elmsim::parseFault(rule, fault, nullptr)) << rule;
            options.faults.push_back(fault);
        }
        const auto sim = StartSimulator(options);
        for (const QString& command : commands) {
            SCOPED_TRACE(command.toStdString());
            const QString capture =
                dir.filePath(QStringLiteral("%1-%2-%3.txt")
                                 .arg(c.chip, QString::number(c.faults.size()), command.section(' ', 0, 0)));
            const QStringList common{QStringLiteral("--timeout"), QStringLiteral("400")};
            const TRun live =
                RunCli(common +
                       QStringList{QStringLiteral("--port"), QString::fromStdString(sim->slavePath()),
                                   QStringLiteral("--capture"), capture} +
                       Args(command));
            const TRun replay =
                RunCli(common + QStringList{QStringLiteral("--replay"), capture} + Args(command));
            EXPECT_EQ(replay.out, live.out) << "live:\n"
                                            << live.err.toStdString() << "replay:\n"
                                            << replay.err.toStdString();
            EXPECT_EQ(replay.exitCode, live.exitCode);
            EXPECT_FALSE(replay.err.contains(QLatin1String("requests not in"))) << replay.err.toStdString();
            if (c.faults.empty()) {
                EXPECT_EQ(live.exitCode, 0) << live.err.toStdString();
            }
        }
    };
    std::vector<std::thread> sessions;
    for (const Case& c : cases) sessions.emplace_back(session, std::cref(c));
    for (std::thread& t : sessions) t.join();
}

// A capture as docs/capture.md shows how to write one: a car with two ECUs,
// and an answer that comes after the program gave up on it, which the next
// request's drain takes away.
TEST(CaptureReplay, AHandWrittenCaptureReplaysAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("by-hand.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "# torqlyn capture 1\n"
        "# chip: ELM323 v1.1\n"
        "0 > 30 31 30 30 0D |0100.|\n"
        "30 < 34 31 20 30 30 20 42 45 20 31 46 20 45 38 20 31 31 0D |41 00 BE 1F E8 11.|\n"
        "60 < 34 31 20 30 30 20 38 30 20 30 30 20 30 30 20 30 31 0D 0D 3E |41 00 80 00 00 01..>|\n"
        "100 > 30 31 30 35 0D |0105.|\n"
        "900 < 34 31 20 30 35 20 35 30 0D 0D 3E |41 05 50..>|\n"
        "1400 > 30 31 30 35 0D |0105.|\n"
        "1430 < 34 31 20 30 35 20 35 31 0D 0D 3E |41 05 51..>|\n");
    file.close();
    const TRun run = RunCli({QStringLiteral("--timeout"), QStringLiteral("500"), QStringLiteral("--replay"),
                             path, QStringLiteral("send"), QStringLiteral("0100"), QStringLiteral("0105"),
                             QStringLiteral("0105")});
    EXPECT_EQ(run.exitCode, 1) << "a request went unanswered\n" << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("4100BE1FE811410080000001\n0105  Error (no answer)\n410551\n"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QLatin1String("requests not in"))) << run.err.toStdString();
}

// A reply's control characters reach standard output as the log writes them:
// an adapter's "ESC[2J" does not clear the user's terminal.
TEST(CaptureReplay, SendPrintsControlCharactersOfARelyAsTheirEscapes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("escape.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "# torqlyn capture 1\n"
        "# chip: ELM323 v1.1\n"
        "0 > 41 54 49 0D |ATI.|\n"
        "30 < 45 4C 4D 1B 5B 32 4A 33 32 33 0D 0D 3E |ELM.[2J323..>|\n");
    file.close();
    const TRun run = RunCli({QStringLiteral("--timeout"), QStringLiteral("500"), QStringLiteral("--replay"),
                             path, QStringLiteral("send"), QStringLiteral("ATI")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("ELM\\x1B[2J323\n")) << run.err.toStdString();
}

// A kill at a random moment of a watch: the file holds whole exchanges up to
// the kill, and the replay answers each of them as recorded.
TEST(CaptureReplay, ACaptureCutByAKillReplaysUpToItsLastWholeExchange) {
    elmsim::Options options;
    options.fast = true;
    const auto sim = StartSimulator(options);
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("killed.txt"));
    QProcess cli;
    cli.start(
        QStringLiteral(TORQLYN_CLI_PATH),
        {QStringLiteral("--port"), QString::fromStdString(sim->slavePath()), QStringLiteral("--capture"),
         capture, QStringLiteral("watch"), QStringLiteral("0C"), QStringLiteral("0D")});
    ASSERT_TRUE(cli.waitForStarted());
    // After a random number of cycles: the kill comes in the middle of some exchange.
    const int cycles = 1 + QRandomGenerator::global()->bounded(6);
    QByteArray printed;
    while (printed.count('\n') < cycles) {
        ASSERT_TRUE(cli.waitForReadyRead(30000)) << "watch stopped printing";
        printed += cli.readAllStandardOutput();
    }
    cli.kill();
    cli.waitForFinished();

    QFile file(capture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.endsWith(" end\n") || content.endsWith(">\n")) << content.right(200).toStdString();
    // What the replay gives the bring-up and the first cycles, as live.
    const TRun replay = RunCli({QStringLiteral("--replay"), capture, QStringLiteral("read"),
                                QStringLiteral("0C"), QStringLiteral("0D")});
    EXPECT_EQ(replay.exitCode, 0) << replay.err.toStdString();
    EXPECT_TRUE(replay.out.contains(QLatin1String("0C  Engine RPM: "))) << replay.out.toStdString();
}

QByteArray ContentOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The serial WVWZZZ1JZ3W386752 ends with, as text and as the bytes in hex with
// and without blanks.
void ExpectNoSerial(const QByteArray& content) {
    EXPECT_FALSE(content.contains("386752"));
    EXPECT_FALSE(content.contains("33 38 36 37 35 32")) << "the serial's bytes as hex";
    EXPECT_FALSE(content.contains("333836373532")) << "the serial's bytes as hex without blanks";
}

// Both files a user is asked to send, the capture and the activity log of the
// run, hold no serial: the companion's own reading of the VIN, and the raw
// reply to "0902" with headers on and blanks off. The maker's part and the
// headers stay as they were.
TEST(CaptureReplay, MaskVinLeavesNoSerialNumberInTheCaptureOrTheLog) {
    QTemporaryDir dir;
    // The companion from a folder of its own, so that its activity log is this run's alone.
    const QString cli = dir.filePath(QStringLiteral("torqlyn-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_CLI_PATH), cli));
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        QFile::remove(dir.filePath(QStringLiteral("LogFile.txt")));
        elmsim::Options options;
        options.fast = true;
        options.chip = chip;
        const auto sim = StartSimulator(options);
        const QString port = QString::fromStdString(sim->slavePath());
        const QString capture = dir.filePath(QStringLiteral("masked-%1.txt").arg(QLatin1String(chip)));
        const QString sent = dir.filePath(QStringLiteral("sent-%1.txt").arg(QLatin1String(chip)));
        const TRun live = RunProgram(cli, {QStringLiteral("--port"), port, QStringLiteral("--capture"),
                                           capture, QStringLiteral("--mask-vin"), QStringLiteral("vin")});
        ASSERT_EQ(live.exitCode, 0) << live.err.toStdString();
        EXPECT_TRUE(live.out.contains(QLatin1String("VIN: WVWZZZ1JZ3W386752"))) << live.out.toStdString();
        const TRun raw =
            RunProgram(cli, {QStringLiteral("--port"), port, QStringLiteral("--capture"), sent,
                             QStringLiteral("--mask-vin"), QStringLiteral("send"), QStringLiteral("ATH1"),
                             QStringLiteral("0902"), QStringLiteral("ATS0"), QStringLiteral("0902")});
        EXPECT_EQ(raw.exitCode, 0) << raw.err.toStdString();
        const QByteArray log = ContentOf(dir.filePath(QStringLiteral("LogFile.txt")));
        EXPECT_EQ(log.count(" - S: 0902"), 3) << log.toStdString();
        for (const QByteArray& content : {ContentOf(capture), ContentOf(sent), log}) {
            ExpectNoSerial(content);
        }
        // What the masked files still say: the maker's part, headers, a K-line checksum.
        const bool kLine = QByteArray(chip) == "elm323";
        const QByteArray headers = kLine ? "48 6B 10 49 02 01" : "7E8 10 14 49 02 01";
        EXPECT_TRUE(ContentOf(sent).contains("|" + headers)) << ContentOf(sent).toStdString();
        for (const QByteArray& logged :
             kLine
                 ? QList<QByteArray>{" - R: 486B10490201000000576",
                                     "486B104902043357303007486B1049020530303030E7",
                                     " - R: "
                                     "4902010000005749020256575A5A4902035A314A5A4902043357303049020530303030"}
                 : QList<QByteArray>{
                       " - R: 7E8 10 14 49 02 01 57 56 57 7E8 21 5A 5A 5A 31 4A 5A 33 7E8 22 57 30 30",
                       " - R: 7E81014490201575657 7E8215A5A5A314A5A33 7E82257303030303030"}) {
            EXPECT_TRUE(log.contains(logged)) << logged.toStdString() << "\n" << log.toStdString();
        }
        const TRun replay = RunCli({QStringLiteral("--replay"), capture, QStringLiteral("vin")});
        EXPECT_TRUE(replay.out.contains(QLatin1String("VIN: WVWZZZ1JZ3W000000"))) << replay.out.toStdString();
    }
}

// What is no capture to read is refused at once, named with what it is, and
// nothing starts: a 200 MB file (sparse), /dev/zero, a FIFO nobody writes, a
// directory, binary data (with its line); so is a capture with its header
// only, as demo mode writes it.
TEST(CaptureReplay, WhatIsNoCaptureToReadIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# torqlyn capture 1\n");
        ASSERT_TRUE(file.resize(200ll << 20));
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    const QString headerOnly = dir.filePath(QStringLiteral("demo.txt"));
    const TRun demo =
        RunCli({QStringLiteral("--demo"), QStringLiteral("--capture"), headerOnly, QStringLiteral("status")});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    const QString binary = dir.filePath(QStringLiteral("binary.txt"));
    {
        QFile file(binary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QByteArray("# torqlyn capture 1\n0 > 41 54 5A 0D\n\x7F"
                       "ELF\x02\x01\x01\0\0",
                       45));
    }
    struct Case {
        QString path;
        const char* says;
    };
    const Case cases[] = {
        {huge, ": is 200 MB, larger than a capture or log may be (64 MB)"},
        {binary, ":3: binary data (the byte 0x7F at column 1)"},
        {QStringLiteral("/dev/zero"), ": is a character device, not a file"},
        {fifo, ": is a FIFO (a named pipe), not a file"},
        {dir.path(), ": is a directory, not a file"},
        {headerOnly, ": a capture without exchanges (its header only): nothing to replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const TRun run = RunCli({QStringLiteral("--replay"), c.path, QStringLiteral("status")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.path + QLatin1String(c.says))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

// A live dtc's capture without its "0A" exchange, as a run that never asked
// for the permanent codes leaves it: the replay shows the stored and pending
// codes as live and says the permanent ones are not in the recording, never
// that there are none; the companion ends with 1, as for any list not read.
TEST(CaptureReplay, ARequestTheRecordingDoesNotHoldIsNotRead) {
    elmsim::Options options;
    options.fast = true;
    const auto sim = StartSimulator(options);
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("dtc.txt"));
    const TRun live = RunCli({QStringLiteral("--port"), QString::fromStdString(sim->slavePath()),
                              QStringLiteral("--capture"), capture, QStringLiteral("dtc")});
    ASSERT_EQ(live.exitCode, 0) << live.err.toStdString();
    ASSERT_TRUE(live.out.contains(QLatin1String("Permanent trouble codes (2):"))) << live.out.toStdString();
    // The exchange of "0A" (its request "30 41 0D") up to the next request goes.
    QByteArray without;
    bool skipping = false;
    for (const QByteArray& line : ContentOf(capture).split('\n')) {
        const bool request = line.contains(" > ");
        if (request)
            skipping = line.contains(" > 30 41 0D ");
        if (!skipping && !line.isEmpty())
            without += line + '\n';
    }
    const QString trimmed = dir.filePath(QStringLiteral("without-0A.txt"));
    {
        QFile file(trimmed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(without);
    }
    const TRun replay = RunCli({QStringLiteral("--replay"), trimmed, QStringLiteral("dtc")});
    EXPECT_EQ(replay.exitCode, 1) << replay.err.toStdString();
    EXPECT_EQ(replay.out, live.out.left(live.out.indexOf(QLatin1String("Permanent trouble codes"))));
    EXPECT_TRUE(
        replay.err.contains(QLatin1String("Permanent trouble codes: not read (not in the recording)")))
        << replay.err.toStdString();
    EXPECT_TRUE(replay.err.contains(QStringLiteral("requests not in ") + trimmed + QStringLiteral(": 0A")))
        << replay.err.toStdString();
}

TEST(CaptureReplay, ABadFileIsNamedWithItsLineAndNothingStarts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# torqlyn capture 1\n0 > 41 54 5A 0D\n5 < ZZ\n");
    file.close();
    const TRun run = RunCli({QStringLiteral("--replay"), path, QStringLiteral("status")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(path + QStringLiteral(":3: \"ZZ\" is not a byte in hex")))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();

    const TRun full =
        RunCli({QStringLiteral("--demo"), QStringLiteral("--capture"), QStringLiteral("/dev/full"),
                QStringLiteral("--mask-vin"), QStringLiteral("status")});
    EXPECT_EQ(full.exitCode, 0) << full.err.toStdString();
    EXPECT_EQ(full.err.count(QLatin1String("capture file")), 1) << "told once:\n" << full.err.toStdString();
}

}  // namespace
