// torqlyn-cli --capture against the simulator, then --replay of that capture:
// the companion prints on the replay what it printed on the live run, over the
// real serial port both times, on both chips, paced, also with faults on the
// line; a capture cut by a kill replays its whole exchanges; --mask-vin leaves
// no serial number in the file.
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

TEST(CaptureReplay, MaskVinLeavesNoSerialNumberInTheFile) {
    QTemporaryDir dir;
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        elmsim::Options options;
        options.fast = true;
        options.chip = chip;
        const auto sim = StartSimulator(options);
        const QString capture = dir.filePath(QStringLiteral("masked-%1.txt").arg(QLatin1String(chip)));
        const TRun live = RunCli({QStringLiteral("--port"), QString::fromStdString(sim->slavePath()),
                                  QStringLiteral("--capture"), capture, QStringLiteral("--mask-vin"),
                                  QStringLiteral("vin")});
        ASSERT_EQ(live.exitCode, 0) << live.err.toStdString();
        EXPECT_TRUE(live.out.contains(QLatin1String("VIN: WVWZZZ1JZ3W386752"))) << live.out.toStdString();
        QFile file(capture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        EXPECT_FALSE(content.contains("386752"));
        EXPECT_FALSE(content.contains("33 38 36 37 35 32")) << "the serial's bytes as hex";
        const TRun replay = RunCli({QStringLiteral("--replay"), capture, QStringLiteral("vin")});
        EXPECT_TRUE(replay.out.contains(QLatin1String("VIN: WVWZZZ1JZ3W000000"))) << replay.out.toStdString();
    }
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
