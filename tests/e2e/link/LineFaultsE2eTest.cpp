// What real adapters do to the line, through the real QSerialPort against the
// simulator: status words before and instead of data, a reply that comes after
// the waits have ended, and a link that passes the bytes on one at a time.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "link/ActivityLog.h"
#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"
#include "sim/Simulator.h"
#include "support/QtPrinters.h"
#include "support/SimulatorLink.h"

namespace {

class LineFaultsE2eTest : public ::testing::Test {
  protected:
    void startSim(elmsim::Options options = {}) {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(
            OpenSimulatorLink(sim, std::move(options), dir.path(), {.waitMs = 1500, .maxWaits = 20}));
        ASSERT_NO_FATAL_FAILURE(ResetChipAsTheInitialisationDoes());
    }
    void TearDown() override {
        CloseSimulatorLink(sim);
        ExchangeTiming = {};
    }
    void inject(elmsim::FaultKind kind, const std::string& command, const std::string& word = {}) {
        elmsim::FaultRule rule;
        rule.kind = kind;
        rule.command = command;
        rule.count = 1;
        if (!word.empty())
            rule.word = word;
        sim->injectFault(rule);
    }
    QStringList logEvents() const {
        QFile file(dir.path() + "/LogFile.txt");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList events;
        for (const QString& line : QString::fromLatin1(file.readAll()).split("\r\n").mid(3)) {
            const qsizetype dash = line.indexOf(" - ");
            if (dash >= 0)
                events << line.mid(dash);
        }
        return events;
    }

    std::unique_ptr<elmsim::Simulator> sim;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(LineFaultsE2eTest, StatusWordInFrontOfTheDataIsDropped) {
    startSim();
    for (const char* word : {"SEARCHING...", "BUS INIT: ...OK", "BUS INIT: OK"}) {
        SCOPED_TRACE(word);
        inject(elmsim::FaultKind::StatusFirst, "0101", word);
        const TElmReply reply = ExchangeElm("0101");
        EXPECT_EQ(reply.Status, TReplyStatus::Ok);
        EXPECT_EQ(reply.Text, "410184076D04");
        EXPECT_EQ(reply.Lines, QStringList{"41 01 84 07 6D 04"});
    }
}

TEST_F(LineFaultsE2eTest, StatusWordInPlaceOfTheDataIsReportedAsWhatItIs) {
    startSim();
    const struct {
        const char* word;
        TReplyStatus status;
        const char* logged;
    } cases[] = {
        {"NO DATA", TReplyStatus::NoData, "NO DATA"},
        {"UNABLE TO CONNECT", TReplyStatus::NoEcu, "UNABLE TO CONNECT (no ECU)"},
        {"BUS INIT: ...ERROR", TReplyStatus::NoEcu, "BUS INIT: ...ERROR (no ECU)"},
        {"STOPPED", TReplyStatus::InterfaceError, "STOPPED (interface error)"},
        {"BUS BUSY", TReplyStatus::InterfaceError, "BUS BUSY (interface error)"},
        {"CAN ERROR", TReplyStatus::InterfaceError, "CAN ERROR (interface error)"},
        {"BUFFER FULL", TReplyStatus::InterfaceError, "BUFFER FULL (interface error)"},
        {"DATA ERROR", TReplyStatus::InterfaceError, "DATA ERROR (interface error)"},
        {"<DATA ERROR", TReplyStatus::InterfaceError, "<DATA ERROR (interface error)"},
        {"?", TReplyStatus::NotUnderstood, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        inject(elmsim::FaultKind::Status, "0101", c.word);
        const TElmReply reply = ExchangeElm("0101");
        EXPECT_EQ(reply.Status, c.status);
        EXPECT_EQ(reply.Text, c.word);
        EXPECT_TRUE(reply.Lines.isEmpty());
        EXPECT_FALSE(reply.Text.contains("4101")) << "nothing a decoder could take for a value";
        EXPECT_EQ(logEvents().last(), QString(" - R: ") + c.logged);
        // The next request is answered as ever.
        EXPECT_TRUE(Exchange("0101").startsWith("4101"));
    }
}

// The late reply arrives after the exchange has given up; the next request
// must get its own answer, never the one that was late.
TEST_F(LineFaultsE2eTest, LateReplyFollowedByAGoodOne) {
    startSim();
    ExchangeTiming = {.waitMs = 400, .maxWaits = 20};
    elmsim::FaultRule late;
    late.kind = elmsim::FaultKind::Late;
    late.command = "0100";
    late.count = 1;
    late.delayMs = 700;
    sim->injectFault(late);
    const QString first = Exchange("0100");
    EXPECT_TRUE(first == strError || first.startsWith("4100")) << first.toStdString();
    for (const char* request : {"0101", "010D", "0101"}) {
        const QString reply = Exchange(request);
        EXPECT_TRUE(reply.startsWith(QString("41") + QString(request).mid(2)))
            << request << ": " << reply.toStdString();
    }
    if (first == strError) {
        EXPECT_TRUE(logEvents().filter(" - Discarded: ").value(0).startsWith(" - Discarded: 41 00 "))
            << logEvents().join('\n').toStdString();
    }
}

// One byte at a time at the pace of the line, as a Bluetooth serial link
// passes them on: the five VIN messages of the K-line, or the numbered CAN
// frames behind an ELM327, take far more than 20 reads.
TEST(TrickleE2e, CompanionReadsTheWholeVinOverATricklingLink) {
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        elmsim::Options options;
        options.uartFifo = 1;
        options.chip = chip;
        elmsim::Simulator sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        QTemporaryDir dir;
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(TORQLYN_CLI_PATH),
                      {"--port", QString::fromStdString(sim.slavePath()), "--timeout", "2000", "vin"});
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromLatin1(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(out.startsWith("VIN: WVWZZZ1JZ3W386752\n")) << out.toStdString();
        EXPECT_TRUE(out.contains("\"06A906032HN 3579\"")) << out.toStdString();
        EXPECT_TRUE(out.contains("5C1E7A93")) << out.toStdString();
    }
}

// The companion and an adapter that hears only its own speed, as a real chip;
// one whose reset takes longer than the wait is waited for, at the port's
// speed (no search, no speed claimed) and at another.
TEST(AdapterSpeedE2e, CompanionFindsTheSpeedOrSaysThatThereIsNone) {
    const struct {
        int chipBaud;
        const char* baudOption;
        int exitCode;
        const char* message;
        int resetMs;  // the reset's time beyond the wait; 0: at once
    } cases[] = {
        {38400, nullptr, 0, "the interface answers at 38400 baud", 0},
        {115200, "115200", 0, "", 0},
        {38400, "9600", 3, "Interface is not responding", 0},
        {10400, nullptr, 3, "The interface answers at none of the usual speeds", 0},
        {9600, nullptr, 0, "", 2500},
        {38400, nullptr, 0, "the interface answers at 38400 baud", 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chipBaud) + " reset " + std::to_string(c.resetMs));
        elmsim::Options options;
        options.fast = true;
        options.baud = c.chipBaud;
        options.strictBaud = true;
        if (c.resetMs > 0)
            options.faults.push_back(
                {.kind = elmsim::FaultKind::Late, .command = "ATZ", .count = 1, .delayMs = c.resetMs});
        elmsim::Simulator sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        QTemporaryDir dir;
        QStringList args{"--port", QString::fromStdString(sim.slavePath()), "--timeout", "400"};
        if (c.baudOption)
            args << "--baud" << c.baudOption;
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(TORQLYN_CLI_PATH), args << "status");
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString err = QString::fromLatin1(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        if (c.baudOption || c.chipBaud == 9600) {
            EXPECT_FALSE(err.contains("usual speeds")) << "a speed given or answered at is not searched";
            EXPECT_FALSE(err.contains("the interface answers at")) << err.toStdString();
        }
    }
}
