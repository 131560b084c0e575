// The link's bring-up as its observer sees it: each step that ran, in order,
// with its outcome and, for a failure, the reason a user reads; and the
// requests it cost.
#include <QStringList>

#include "EcuFixture.h"
#include "j1979/BringUp.h"
#include "j1979/ChipFamily.h"
#include "j1979/LivePolling.h"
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

const QString kNoSpeed = NoUsualSpeedText();
const QString kHeadersOffKLine =
    "Headers off (the interface refused \"ATH1\"): a value that several ECUs give differently is not read, "
    "the "
    "engine's cannot be told apart";

TEST_F(BringUpTest, ReportsEachStepThatRanWithTheReasonOfAFailure) {
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> replies;
        qint32 runBaud;  // 0: a silent chip is looked for at the usual speeds
        QStringList reports;
        QStringList requests;
    };
    const QList<std::pair<QString, QString>> elm323{
        {"ATZ", "ELM323 v1.1"}, {"ATE0", "OK"}, {"ATL0", "OK"}, {"ATI", "ELM323 v1.1"}};
    const QStringList chipReady{"ChipReset + OK", "EchoOff + OK", "LinefeedsOff + OK",
                                "ChipVersion + ELM323 v1.1"};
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
          "Protocol + Protocol: ISO 9141-2", "Interface + ", "Ecu + OK",
          "Protocol - " + kHeadersOffKLine + " | " + kHeadersOffKLine},
         {"ATZ", "ATE0", "ATL0", "ATI", "ATSP0", "0100", "ATDPN", "ATH1", "0100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecu->replies.clear();
        ecu->requests.clear();
        for (const auto& [command, reply] : c.replies) answer(command, reply);
        ComPort->RunBaudRate = c.runBaud;
        EXPECT_EQ(Run(), c.reports);
        EXPECT_EQ(ecu->requests, c.requests);
        EXPECT_EQ(outcome.Ok(), c.reports.contains("Ecu + OK"));
        // The failure named is the first step that failed, with its reason.
        if (!outcome.Ok()) {
            ASSERT_TRUE(outcome.Failure.has_value());
            EXPECT_FALSE(outcome.Failure->Reason.isEmpty());
        }
    }
}

// A chip whose replies to one command change: each command's replies are
// given in turn, the last one again for every further time.
class CloneTest : public BringUpTest {
  protected:
    void Script(const QList<std::pair<QString, QStringList>>& replies, bool echo) {
        CloseComPort();
        auto sequence = std::make_shared<QHash<QString, QStringList>>();
        for (const auto& [command, list] : replies) (*sequence)[command] = list;
        CreateComPort(std::make_unique<TAnsweringPort>(
            [ecu = ecu, sequence, echo](const QString& command) -> QByteArray {
                ecu->requests.append(command);
                QStringList& list = (*sequence)[command];
                const QString reply = list.isEmpty() ? QStringLiteral("?") : list.first();
                if (list.size() > 1)
                    list.removeFirst();
                return (echo ? command.toLatin1() + '\r' : QByteArray()) + reply.toLatin1() + "\r\r>";
            }));
        ComPort->Open();
    }
};

// Clones that leave headers off: the echo that ATE0 did not stop, a chip
// that refuses ATH1, a first search that failed, alone and together. Each
// ends with headers on, with a way of the chip to hear the engine alone, or
// with the warning, and never sends an ELM323 anything new.
TEST_F(CloneTest, HeadersOrAWayToTheEnginesValuesOrTheWarning) {
    using Replies = QList<std::pair<QString, QStringList>>;
    const Replies start{{"ATZ", {"ELM327 v1.5"}},
                        {"ATE0", {"OK"}},
                        {"ATL0", {"OK"}},
                        {"ATI", {"ELM327 v1.5"}},
                        {"ATSP0", {"OK"}}};
    const QStringList setUp{"ATZ", "ATE0", "ATL0", "ATI", "ATSP0", "0100", "ATDPN", "ATH1", "0100"};
    const QStringList chipReady{"ChipReset + OK", "EchoOff + OK", "LinefeedsOff + OK",
                                "ChipVersion + ELM327 v1.5"};
    const QString can11 = "Protocol + Protocol: ISO 15765-4 (CAN 11/500)";
    const QString noProtocol =
        "Headers off (the interface could not name the protocol): a value that several "
        "ECUs give differently is not read, the engine's cannot be told apart";
    const QString searchFailed =
        "Protocol - Protocol: UNABLE TO CONNECT | the interface could not name the protocol";
    struct Case {
        const char* name;
        bool echo;
        Replies replies;
        QStringList reports;   // after the chip's first four steps
        QStringList requests;  // after ATZ ... ATSP0 0100 ATDPN
        bool headers;
        TEngineAlone engineAlone;
    };
    const Case cases[] = {
        {"headers on",
         false,
         {{"0100", {"7E8 06 41 00 BE 3F A8 13"}}, {"ATDPN", {"A6"}}, {"ATH1", {"OK"}}},
         {can11, "Interface + ", "Ecu + OK"},
         {"ATH1", "0100"},
         true,
         TEngineAlone::NotNeeded},
        {"ATH1 refused: the receive filter",
         false,
         {{"0100", {"41 00 BE 3F A8 13"}},
          {"ATDPN", {"A6"}},
          {"ATH1", {"?"}},
          {"ATCRA7E8", {"OK"}},
          {"ATCRA", {"OK"}}},
         {can11, "Interface + ", "Ecu + OK"},
         {"ATH1", "0100", "ATCRA7E8", "ATCRA"},
         false,
         TEngineAlone::ReceiveFilter},
        {"ATH1 refused on 29-bit CAN: the receive filter",
         false,
         {{"0100", {"41 00 BE 3F A8 13"}},
          {"ATDPN", {"A7"}},
          {"ATH1", {"?"}},
          {"ATCRA18DAF110", {"OK"}},
          {"ATCRA", {"OK"}}},
         {"Protocol + Protocol: ISO 15765-4 (CAN 29/500)", "Interface + ", "Ecu + OK"},
         {"ATH1", "0100", "ATCRA18DAF110", "ATCRA"},
         false,
         TEngineAlone::ReceiveFilter},
        {"ATH1 and ATCRA refused: the request to the engine",
         false,
         {{"0100", {"41 00 BE 3F A8 13"}},
          {"ATDPN", {"A6"}},
          {"ATH1", {"?"}},
          {"ATSH7E0", {"OK"}},
          {"ATSH7DF", {"OK"}}},
         {can11, "Interface + ", "Ecu + OK"},
         {"ATH1", "0100", "ATCRA7E8", "ATSH7E0", "ATSH7DF"},
         false,
         TEngineAlone::EngineHeader},
        {"a filter lifted in the other form",
         false,
         {{"0100", {"41 00 BE 3F A8 13"}},
          {"ATDPN", {"A6"}},
          {"ATH1", {"?"}},
          {"ATCRA7E8", {"OK"}},
          {"ATCRA7EX", {"OK"}}},
         {can11, "Interface + ", "Ecu + OK"},
         {"ATH1", "0100", "ATCRA7E8", "ATCRA", "ATCRA7EX"},
         false,
         TEngineAlone::ReceiveFilter},
        {"a filter that cannot be lifted: no way, the chip may hear the engine alone",
         false,
         {{"0100", {"41 00 BE 3F A8 13"}},
          {"ATDPN", {"A6"}},
          {"ATH1", {"?"}},
          {"ATCRA7E8", {"OK"}},
          {"ATSH7E0", {"OK"}},
          {"ATSH7DF", {"OK"}}},
         {can11, "Interface + ", "Ecu + OK",
          "Protocol - " + QString(kHeadersOffKLine) + " | " + kHeadersOffKLine},
         {"ATH1", "0100", "ATCRA7E8", "ATCRA", "ATCRA7EX", "ATCRA", "ATCRA7EX"},
         false,
         TEngineAlone::None},
        {"nothing taken: the warning",
         false,
         {{"0100", {"41 00 BE 3F A8 13"}}, {"ATDPN", {"A6"}}},
         {can11, "Interface + ", "Ecu + OK",
          "Protocol - " + QString(kHeadersOffKLine) + " | " + kHeadersOffKLine},
         {"ATH1", "0100", "ATCRA7E8", "ATSH7E0"},
         false,
         TEngineAlone::None},
        {"an echo that ATE0 did not stop",
         true,
         {{"0100", {"7E8 06 41 00 BE 3F A8 13"}}, {"ATDPN", {"A6"}}, {"ATH1", {"OK"}}},
         {can11, "Interface + ", "Ecu + OK"},
         {"ATH1", "0100"},
         true,
         TEngineAlone::NotNeeded},
        {"an echo and ATH1 refused",
         true,
         {{"0100", {"41 00 BE 3F A8 13"}},
          {"ATDPN", {"A6"}},
          {"ATH1", {"?"}},
          {"ATCRA7E8", {"OK"}},
          {"ATCRA", {"OK"}}},
         {can11, "Interface + ", "Ecu + OK"},
         {"ATH1", "0100", "ATCRA7E8", "ATCRA"},
         false,
         TEngineAlone::ReceiveFilter},
        {"a first search that failed: the protocol and headers once the car answers",
         false,
         {{"0100", {"SEARCHING...\rUNABLE TO CONNECT", "41 00 BE 3F A8 13"}},
          {"ATDPN", {"A0", "A6"}},
          {"ATH1", {"OK"}}},
         {searchFailed, "Interface + ", "Ecu + OK", can11},
         {"0100", "ATDPN", "ATH1"},
         true,
         TEngineAlone::NotNeeded},
        {"a first search that failed, with an echo and ATH1 refused",
         true,
         {{"0100", {"SEARCHING...\rUNABLE TO CONNECT", "41 00 BE 3F A8 13"}},
          {"ATDPN", {"A0", "A6"}},
          {"ATH1", {"?"}},
          {"ATCRA7E8", {"OK"}},
          {"ATCRA", {"OK"}}},
         {searchFailed, "Interface + ", "Ecu + OK", can11},
         {"0100", "ATDPN", "ATH1", "ATCRA7E8", "ATCRA"},
         false,
         TEngineAlone::ReceiveFilter},
        {"a first search that failed, the protocol's reply lost once after the car answered",
         false,
         {{"0100", {"SEARCHING...\rUNABLE TO CONNECT", "41 00 BE 3F A8 13"}},
          {"ATDPN", {"A0", "#%&", "A6"}},
          {"ATH1", {"OK"}}},
         {searchFailed, "Interface + ", "Ecu + OK", can11},
         {"0100", "ATDPN", "ATDPN", "ATH1"},
         true,
         TEngineAlone::NotNeeded},
        {"a protocol still unknown after the car answered: the warning",
         false,
         {{"0100", {"SEARCHING...\rUNABLE TO CONNECT", "41 00 BE 3F A8 13"}}, {"ATDPN", {"A0"}}},
         {searchFailed, "Interface + ", "Ecu + OK", "Protocol - " + noProtocol + " | " + noProtocol},
         {"0100", "ATDPN"},
         false,
         TEngineAlone::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecu->requests.clear();
        Script(start + c.replies, c.echo);
        ComPort->RunBaudRate = 9600;
        EXPECT_EQ(Run(), chipReady + c.reports);
        EXPECT_EQ(ecu->requests, setUp.mid(0, 7) + c.requests);
        EXPECT_TRUE(outcome.Ok());
        EXPECT_EQ(outcome.ChipVersion, "ELM327 v1.5");
        EXPECT_EQ(HeadersOn.load(), c.headers);
        EXPECT_EQ(EngineAlone.load(), c.engineAlone);
        EXPECT_EQ(outcome.HeadersWarning.isEmpty(), c.engineAlone != TEngineAlone::None);
    }
}

// An ELM327 without headers, the transmission's answer first: a value the
// ECUs give differently is asked again with the chip hearing the engine
// alone, in a read, a freeze frame and live polling alike; without such a way
// it is not read, with the reason. The ELM323 gets nothing new.
TEST_F(CloneTest, AValueTheEcusGiveDifferentlyIsTheEnginesOrNotRead) {
    using Replies = QList<std::pair<QString, QStringList>>;
    const QString twoAnswers = "41 05 78\r41 05 7B";
    const QString twoFrames = "42 05 00 78\r42 05 00 7B";
    struct Case {
        const char* name;
        TChipFamily family;
        int protocol;
        TEngineAlone way;
        Replies replies;
        QString value;      // of the read, the freeze frame and the live value
        QStringList extra;  // the requests after the read's own
        bool remark;        // LastValueRemark says why
    };
    const Replies filter{{"ATCRA7E8", {"OK"}}, {"ATCRA", {"OK"}}};
    const Case cases[] = {
        {"the receive filter",
         TChipFamily::Elm327,
         6,
         TEngineAlone::ReceiveFilter,
         filter + Replies{{"0105", {twoAnswers, "41 05 7B"}}, {"020500", {twoFrames, "42 05 00 7B"}}},
         "83",
         {"ATCRA7E8", "0105", "ATCRA"},
         false},
        {"the receive filter on 29-bit CAN",
         TChipFamily::Elm327,
         7,
         TEngineAlone::ReceiveFilter,
         {{"ATCRA18DAF110", {"OK"}},
          {"ATCRA", {"OK"}},
          {"0105", {twoAnswers, "41 05 7B"}},
          {"020500", {twoFrames, "42 05 00 7B"}}},
         "83",
         {"ATCRA18DAF110", "0105", "ATCRA"},
         false},
        {"the request to the engine",
         TChipFamily::Elm327,
         6,
         TEngineAlone::EngineHeader,
         {{"ATSH7E0", {"OK"}},
          {"ATSH7DF", {"OK"}},
          {"0105", {twoAnswers, "41 05 7B"}},
          {"020500", {twoFrames, "42 05 00 7B"}}},
         "83",
         {"ATSH7E0", "0105", "ATSH7DF"},
         false},
        {"no way: not read",
         TChipFamily::Elm327,
         6,
         TEngineAlone::None,
         {{"0105", {twoAnswers}}, {"020500", {twoFrames}}},
         "Error",
         {},
         true},
        {"K-line: not read",
         TChipFamily::Elm327,
         3,
         TEngineAlone::None,
         {{"0105", {twoAnswers}}, {"020500", {twoFrames}}},
         "Error",
         {},
         true},
        {"the filter refused this time: not read, and lifted all the same",
         TChipFamily::Elm327,
         6,
         TEngineAlone::ReceiveFilter,
         {{"ATCRA7E8", {"?"}}, {"ATCRA", {"OK"}}, {"0105", {twoAnswers}}, {"020500", {twoFrames}}},
         "Error",
         {"ATCRA7E8", "ATCRA", "ATCRA"},
         true},
        {"the engine alone silent: not read",
         TChipFamily::Elm327,
         6,
         TEngineAlone::ReceiveFilter,
         filter + Replies{{"0105", {twoAnswers, "NO DATA"}}, {"020500", {twoFrames, "NO DATA"}}},
         "Error",
         {"ATCRA7E8", "0105", "ATCRA"},
         true},
        {"values that agree need nothing",
         TChipFamily::Elm327,
         6,
         TEngineAlone::ReceiveFilter,
         filter + Replies{{"0105", {"41 05 7B\r41 05 7B"}}, {"020500", {"42 05 00 7B\r42 05 00 7B"}}},
         "83",
         {},
         false},
        {"the ELM323 shows the first",
         TChipFamily::Elm323,
         0,
         TEngineAlone::NotNeeded,
         {{"0105", {twoAnswers}}, {"020500", {twoFrames}}},
         "80",
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool live : {false, true}) {
            for (const bool freeze : {false, true}) {
                if (live && freeze)
                    continue;
                Script(c.replies, false);
                ChipFamily = c.family;
                ObdProtocol = c.protocol;
                HeadersOn = false;
                EngineAlone = c.way;
                ecu->requests.clear();
                QString value;
                if (live) {
                    BeginLivePolling();
                    QString reason;
                    ReadLiveValues(
                        {"05"}, [&](qsizetype, const QString& text) { value = text; },
                        [&](qsizetype, const QString& why) { reason = why; });
                    EndLivePolling();
                    EXPECT_EQ(reason.isEmpty(), !c.remark) << reason.toStdString();
                } else if (freeze) {
                    Mode02->ReadFreezeFrameData("02", "05", "00", value);
                    EXPECT_EQ(ecu->requests, QStringList{"020500"} +
                                                 QStringList(c.extra).replaceInStrings("0105", "020500"));
                } else {
                    Mode01->ReadCurrentData("01", "05", value);
                    EXPECT_EQ(ecu->requests, QStringList{"0105"} + c.extra);
                    EXPECT_EQ(LastValueRemark().isEmpty(), !c.remark) << LastValueRemark().toStdString();
                }
                EXPECT_EQ(value.trimmed(), c.value) << (live ? "live" : freeze ? "freeze" : "read");
                if (live) {
                    for (const QString& request : c.extra) EXPECT_TRUE(ecu->requests.contains(request));
                }
            }
        }
    }
}

// A clone that answers AT commands in lower case ("ok", "elm327 v1.5", "a6")
// is an ELM327 all the same, and its headers come on.
TEST_F(CloneTest, ALowerCaseCloneIsAnElm327WithHeaders) {
    Script({{"ATZ", {"elm327 v1.5"}},
            {"ATE0", {"ok"}},
            {"ATL0", {"ok"}},
            {"ATI", {"elm327 v1.5"}},
            {"ATSP0", {"ok"}},
            {"0100", {"7e8 06 41 00 be 3f a8 13"}},
            {"ATDPN", {"a6"}},
            {"ATH1", {"ok"}}},
           false);
    ComPort->RunBaudRate = 9600;
    Run();
    EXPECT_TRUE(outcome.Ok());
    EXPECT_EQ(ChipFamily.load(), TChipFamily::Elm327);
    EXPECT_EQ(ObdProtocol.load(), 6);
    EXPECT_TRUE(HeadersOn.load());
    EXPECT_TRUE(outcome.HeadersWarning.isEmpty());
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

// A CAN car behind a clone that refuses ATH1, its transmission's pending
// code first, and a chip that keeps its receive filter and its header
// between requests. A command's reply may be lost (the command carried out,
// garbage in place of "OK"), the command dropped with its reply (silence),
// or the reply held back and given in front of the next one (late). Whatever
// becomes of the undoing, the pending list is never shown whole while the
// chip may hear the engine alone.
TEST_F(CloneTest, AWayWhoseUndoIsNotConfirmedLeavesNoListShownWhole) {
    struct Chip {
        bool filter = false, engineHeader = false;
        QString held;                        // a late reply
        QHash<QString, QStringList> faults;  // command -> "lost", "silence", "late", "" in turn
    };
    struct Case {
        const char* name;
        QHash<QString, QStringList> faults;
        TEngineAlone way;
        bool stateUnknown;  // and the list "may be incomplete"
    };
    const Case cases[] = {
        {"no fault: the filter", {}, TEngineAlone::ReceiveFilter, false},
        {"the filter's reply lost: lifted all the same, the header used",
         {{"ATCRA7E8", {"lost"}}},
         TEngineAlone::EngineHeader,
         false},
        {"the filter's reply late, read as the lift's",
         {{"ATCRA7E8", {"late"}}},
         TEngineAlone::EngineHeader,
         false},
        {"the lift's reply lost once: asked again",
         {{"ATCRA", {"lost"}}},
         TEngineAlone::ReceiveFilter,
         false},
        {"the lift dropped every time: the filter may be on",
         {{"ATCRA", {"silence", "silence"}}, {"ATCRA7EX", {"silence", "silence"}}},
         TEngineAlone::None,
         true},
        {"the lift dropped and the filter's late reply in its place",
         {{"ATCRA7E8", {"late"}},
          {"ATCRA", {"silence", "silence", "silence", "silence"}},
          {"ATCRA7EX", {"silence", "silence"}}},
         TEngineAlone::None,
         true},
        {"the header's undo dropped every time",
         {{"ATCRA7E8", {"silence"}}, {"ATCRA", {"silence"}}, {"ATSH7DF", {"silence", "silence"}}},
         TEngineAlone::None,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseComPort();
        auto chip = std::make_shared<Chip>();
        chip->faults = c.faults;
        CreateComPort(std::make_unique<TAnsweringPort>([chip](const QString& command) -> QByteArray {
            QString fault;
            if (QStringList& list = chip->faults[command]; !list.isEmpty())
                fault = list.takeFirst();
            // Dropped; what the chip held back still comes.
            if (fault == "silence") {
                const QByteArray held = chip->held.toLatin1();
                chip->held.clear();
                return held;
            }
            QString reply = "?";
            if (command == "ATZ" || command == "ATI")
                reply = "ELM327 v1.5";
            else if (command == "ATE0" || command == "ATL0" || command == "ATSP0")
                reply = "OK";
            else if (command == "ATDPN")
                reply = "A6";
            else if (command == "ATCRA7E8" || command == "ATCRA" || command == "ATCRA7EX")
                chip->filter = command == "ATCRA7E8", reply = "OK";
            else if (command == "ATSH7E0" || command == "ATSH7DF")
                chip->engineHeader = command == "ATSH7E0", reply = "OK";
            else if (command == "0100")
                reply = chip->filter || chip->engineHeader ? "41 00 BE 3F A8 13"
                                                           : "41 00 98 18 80 01\r41 00 BE 3F A8 13";
            else if (command == "07")
                reply = chip->filter || chip->engineHeader ? "47 02 01 71 04 56"
                                                           : "47 01 07 15\r47 02 01 71 04 56";
            if (fault == "lost")
                reply = "#%&";
            QByteArray out = (chip->held + reply).toLatin1() + "\r\r>";
            chip->held.clear();
            if (fault == "late") {
                chip->held = reply + "\r\r>";
                return {};
            }
            return out;
        }));
        ComPort->Open();
        ComPort->RunBaudRate = 9600;
        Run();
        EXPECT_TRUE(outcome.Ok());
        EXPECT_FALSE(HeadersOn.load());
        EXPECT_EQ(EngineAlone.load(), c.way);
        EXPECT_EQ(ChipStateUnknown.load(), c.stateUnknown);
        EXPECT_EQ(outcome.HeadersWarning.isEmpty(), c.way != TEngineAlone::None);
        const TCodeList pending = Mode07->ReadPendingDtcs();
        ASSERT_TRUE(pending.Read);
        EXPECT_EQ(pending.MayBeIncomplete, c.stateUnknown);
        // Whole, or said to be incomplete: never the engine's codes shown as the car's.
        if (!pending.MayBeIncomplete)
            EXPECT_EQ(pending.Codes, (QStringList{"P0715", "P0171", "P0456"}));
        else
            EXPECT_TRUE(CodeListRemark(pending).contains(strChipStateUnknown));
    }
}

// A value asked of the engine alone whose undo is lost: the chip's state is
// unknown until a later undo is confirmed, and a list read meanwhile says it
// may be incomplete.
TEST_F(CloneTest, AnUndoLostWhilePollingMarksTheListsUntilOneIsConfirmed) {
    Script({{"ATCRA7E8", {"OK"}},
            {"ATCRA", {"Error", "Error", "OK"}},
            {"ATCRA7EX", {"Error", "Error", "OK"}},
            {"0105", {"41 05 78\r41 05 7B", "41 05 7B", "41 05 78\r41 05 7B", "41 05 7B"}},
            {"07", {"47 01 07 15\r47 02 01 71 04 56"}}},
           false);
    ChipFamily = TChipFamily::Elm327;
    ObdProtocol = 6;
    HeadersOn = false;
    EngineAlone = TEngineAlone::ReceiveFilter;
    QString value;
    Mode01->ReadCurrentData("01", "05", value);
    EXPECT_EQ(value.trimmed(), "83");
    EXPECT_TRUE(ChipStateUnknown.load());
    TCodeList pending = Mode07->ReadPendingDtcs();
    EXPECT_TRUE(pending.MayBeIncomplete);
    EXPECT_TRUE(CodeListRemark(pending).contains(strChipStateUnknown));
    Mode01->ReadCurrentData("01", "05", value);
    EXPECT_EQ(value.trimmed(), "83");
    EXPECT_FALSE(ChipStateUnknown.load());
    pending = Mode07->ReadPendingDtcs();
    EXPECT_FALSE(pending.MayBeIncomplete);
    EXPECT_EQ(pending.Codes, (QStringList{"P0715", "P0171", "P0456"}));
}
