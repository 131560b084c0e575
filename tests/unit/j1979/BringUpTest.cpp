// The link's bring-up as its observer sees it: each step that ran, in order,
// with its outcome and, for a failure, the reason a user reads; and the
// requests it cost.
#include <QStringList>

#include "EcuFixture.h"
#include "j1979/BringUp.h"
#include "j1979/ChipFamily.h"
#include "link/AdapterSpeed.h"

namespace {

const char* StepName(TBringUpStep step) {
    switch (step) {
        case TBringUpStep::ChipReset:
            return "ChipReset";
        case TBringUpStep::PortSpeed:
            return "PortSpeed";
        case TBringUpStep::EchoOff:
            return "EchoOff";
        case TBringUpStep::LinefeedsOff:
            return "LinefeedsOff";
        case TBringUpStep::ChipVersion:
            return "ChipVersion";
        case TBringUpStep::Protocol:
            return "Protocol";
        case TBringUpStep::Interface:
            return "Interface";
        case TBringUpStep::Ecu:
            return "Ecu";
    }
    // Reached only by a value outside the cases above, so a step without a case shows up as "?" in
    // the compared texts.
    return "?";
}

// "EchoOff - Error | the interface answered ..." ("+" for a step that went well).
QString Describe(const TBringUpReport& r) {
    // The blank after the sign is there even when Result is empty. A passed Interface step reads
    // "Interface + ", and a failed one has two blanks before the bar, as in "Interface -  | no
    // answer to "ATZ"". The expected lists below must keep these blanks.
    QString text = QString::fromLatin1(StepName(r.Step)) + (r.Ok ? " + " : " - ") + r.Result;
    if (!r.Reason.isEmpty())
        text += " | " + r.Reason;
    return text;
}

class BringUpTest : public ServiceTest {
  protected:
    // Runs the bring-up once and returns its reports as text, in the order they came; the result
    // goes to outcome, which is valid only after this call. If BringUpLink throws, the list
    // collected so far is lost and outcome keeps its earlier value.
    QStringList Run(bool setUpChip = true) {
        QStringList reports;
        outcome = BringUpLink([&reports](const TBringUpReport& r) { reports << Describe(r); }, setUpChip);
        return reports;
    }
    void TearDown() override {
        IdentifyChip(QString());
        ServiceTest::TearDown();
    }
    TBringUpOutcome outcome;
};

// Taken from the program rather than spelled out, so the expected reports follow its wording. It
// is initialised before main runs.
const QString kNoSpeed = NoUsualSpeedText();

TEST_F(BringUpTest, ReportsEachStepThatRanWithTheReasonOfAFailure) {
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> replies;
        qint32 runBaud;  // 0: a silent chip is looked for at the usual speeds
        QStringList reports;
        QStringList requests;
    };
    // The opening dialogue shared by the first two cases, which add only their reply to "0100".
    const QList<std::pair<QString, QString>> elm323{
        {"ATZ", "ELM323 v1.1"}, {"ATE0", "OK"}, {"ATL0", "OK"}, {"ATI", "ELM323 v1.1"}};
    const QStringList chipReady{"ChipReset + OK", "EchoOff + OK", "LinefeedsOff + OK",
                                "ChipVersion + ELM323 v1.1"};
    // The request lists fix the cost as well as the order. Without an ECU, "0100" is sent four
    // times before the step fails, while Interface has already passed. A silent chip costs one
    // "ATZ" at a given speed, but four more "ATI" when runBaud is 0. An ELM327 gets "0100" twice:
    // between "ATSP0" and "ATDPN", and again after "ATH1". A refused "ATH1" adds no report and
    // does not stop the run.
    const Case cases[] = {
        {"everything answers",
         elm323 + QList<std::pair<QString, QString>>{{"0100", "41 00 BE 1F B8 10"}},
         9600,
         chipReady + QStringList{"Interface + ", "Ecu + OK"},
         {"ATZ", "ATE0", "ATL0", "ATI", "0100"}},
        {"no ECU: the chip's words are the reason",
         elm323 + QList<std::pair<QString, QString>>{{"0100", "UNABLE TO CONNECT"}},
         9600,
         chipReady +
             QStringList{"Interface + ",
                         "Ecu - UNABLE TO CONNECT | no ECU answers \"0100\" (the interface says \"UNABLE TO "
                         "CONNECT\")"},
         {"ATZ", "ATE0", "ATL0", "ATI", "0100", "0100", "0100", "0100"}},
        {"a command the chip refuses ends the set-up",
         {{"ATZ", "ELM323 v1.1"}, {"ATE0", "?"}},
         9600,
         {"ChipReset + OK", "EchoOff - Error | the interface answered \"?\" to \"ATE0\"",
          "Interface -  | the interface answered \"?\" to \"ATE0\""},
         {"ATZ", "ATE0"}},
        {"a silent chip at the run's own speed",
         {},
         9600,
         {"ChipReset - Error | no answer to \"ATZ\"", "Interface -  | no answer to \"ATZ\""},
         {"ATZ"}},
        {"a silent chip at every usual speed",
         {},
         0,
         {"ChipReset - Error | no answer to \"ATZ\"", "PortSpeed - " + kNoSpeed + " | " + kNoSpeed,
          "Interface -  | no answer to \"ATZ\"; " + kNoSpeed},
         {"ATZ", "ATI", "ATI", "ATI", "ATI"}},
        {"an ELM327 names the protocol it found",
         {{"ATZ", "ELM327 v1.5"},
          {"ATE0", "OK"},
          {"ATL0", "OK"},
          {"ATI", "ELM327 v1.5"},
          {"ATSP0", "OK"},
          {"0100", "7E8 06 41 00 BE 3F A8 13"},
          {"ATDPN", "A6"},
          {"ATH1", "OK"}},
         9600,
         {"ChipReset + OK", "EchoOff + OK", "LinefeedsOff + OK", "ChipVersion + ELM327 v1.5",
          "Protocol + Protocol: ISO 15765-4 (CAN 11/500)", "Interface + ", "Ecu + OK"},
         {"ATZ", "ATE0", "ATL0", "ATI", "ATSP0", "0100", "ATDPN", "ATH1", "0100"}},
        {"an ELM327 clone that refuses headers works on without them",
         {{"ATZ", "ELM327 v1.5"},
          {"ATE0", "OK"},
          {"ATL0", "OK"},
          {"ATI", "ELM327 v1.5"},
          {"ATSP0", "OK"},
          {"0100", "41 00 BE 3F A8 13"},
          {"ATDPN", "A3"},
          {"ATH1", "?"}},
         9600,
         {"ChipReset + OK", "EchoOff + OK", "LinefeedsOff + OK", "ChipVersion + ELM327 v1.5",
          "Protocol + Protocol: ISO 9141-2", "Interface + ", "Ecu + OK"},
         {"ATZ", "ATE0", "ATL0", "ATI", "ATSP0", "0100", "ATDPN", "ATH1", "0100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture: replies left over would answer for a chip meant to be
        // silent, and old requests would be counted again.
        ecu->replies.clear();
        ecu->requests.clear();
        for (const auto& [command, reply] : c.replies) answer(command, reply);
        ComPort->RunBaudRate = c.runBaud;
        EXPECT_EQ(Run(), c.reports);
        EXPECT_EQ(ecu->requests, c.requests);
        // Success shows only in the last report, so each case must list at least one.
        EXPECT_EQ(outcome.Ok(), c.reports.last() == "Ecu + OK");
        // The failure named is the first step that failed, with its reason.
        if (!outcome.Ok()) {
            // An assertion, because reading an empty optional is undefined; it also ends the loop,
            // skipping the remaining cases.
            ASSERT_TRUE(outcome.Failure.has_value());
            EXPECT_FALSE(outcome.Failure->Reason.isEmpty());
        }
    }
}

// Demo mode without a port: no chip to set up, the demo table answers the ECU check.
TEST_F(BringUpTest, WithoutAChipOnlyTheEcuIsChecked) {
    answer("0100", "41 00 BE 1F B8 10");
    EXPECT_EQ(Run(false), QStringList{"Ecu + OK"});
    // Not a single AT command may go out when the set-up is skipped.
    EXPECT_EQ(ecu->requests, QStringList{"0100"});
    EXPECT_TRUE(outcome.Ok());
}

// The port failing under a step: the step is reported with the port's error
// as its reason, and the error goes on to the caller.
TEST_F(BringUpTest, APortErrorIsReportedForItsStepAndThrownOn) {
    // The fixture's port gives way to one whose script can throw from inside write.
    CloseComPort();
    CreateComPort(std::make_unique<TAnsweringPort>([](const QString& command) -> QByteArray {
        if (command == QLatin1String("ATL0"))
            throw EComPortError::write(5);
        return command == QLatin1String("ATZ") ? "ELM323 v1.1\r\r>" : "OK\r\r>";
    }));
    // TAnsweringPort refuses writes while closed, so without this the very first command would
    // fail instead of "ATL0".
    ComPort->Open();
    // Kept outside the call, unlike the list in Run, so the reports survive the exception.
    QList<TBringUpReport> reports;
    EXPECT_THROW(BringUpLink([&reports](const TBringUpReport& r) { reports << r; }), EComPortError);
    // ChipReset, EchoOff and LinefeedsOff: after a port error no closing Interface report follows,
    // as it does after a refused command.
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports.last().Step, TBringUpStep::LinefeedsOff);
    EXPECT_TRUE(reports.last().PortError);
    EXPECT_TRUE(reports.last().Reason.contains("WriteFile function failed"))
        << reports.last().Reason.toStdString();
}

}  // namespace
