// A chip that resets itself while live values are polled: the reply that
// shows the reset makes its values "Error" with the reason, the link is
// brought up again before the next request, the log says so, and the values
// after it are the car's again.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "j1979/BringUp.h"
#include "j1979/ChipFamily.h"
#include "j1979/LivePolling.h"
#include "link/ActivityLog.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "support/AnsweringPort.h"
#include "support/LogFile.h"
#include "support/QtPrinters.h"

namespace {

// A chip on a car that answers 0C and 0D: it echoes until ATE0 and, at the
// resetAt-th request for 0C, resets itself in place of the answer. As an
// ELM323 the engine answers alone; as an ELM327 on ISO 9141-2 a transmission
// answers before the engine with values of its own (0 rpm, 51 km/h), and
// only the headers ("48 6B <sender> ... <check byte>") tell the engine's.
struct TChipModel {
    QString resetText;  // what the chip prints in place of the answer
    int resetAt = 0;
    int silentChecksAfterReset = 0;  // "0100" requests after the reset that get NO DATA
    bool elm327 = false;
    int refusedHeadersAfterReset = 0;  // "ATH1" requests after the reset that get "?"
    int silentEngineAfterReset = 0;    // "010D" requests after the reset the engine does not answer

    bool echo = true;
    bool headers = false;
    bool reset = false;
    int engineRequests = 0;
    QStringList requests;

    QString Id() const { return elm327 ? "ELM327 v1.5" : "ELM323 v1.1"; }
    // Each ECU's message, as the chip prints it with the headers or without.
    QByteArray Messages(const QList<QList<int>>& answers) const {
        QStringList lines;
        for (const QList<int>& answer : answers) {
            QList<int> bytes = answer;
            if (headers) {
                bytes = QList<int>{0x48, 0x6B} + bytes;
                int sum = 0;
                for (int b : bytes) sum += b;
                bytes.append(sum & 0xFF);
            } else {
                bytes.removeFirst();  // the sender
            }
            QStringList hex;
            for (int b : bytes) hex << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            lines << hex.join(' ');
        }
        return lines.join('\r').toLatin1();
    }
    QByteArray Values(int pid) const {
        const QList<int> engine =
            pid == 0x0C ? QList<int>{0x10, 0x41, 0x0C, 0x1A, 0xF8} : QList<int>{0x10, 0x41, 0x0D, 0x32};
        if (!elm327)
            return Messages({engine});
        const QList<int> transmission =
            pid == 0x0C ? QList<int>{0x18, 0x41, 0x0C, 0x00, 0x00} : QList<int>{0x18, 0x41, 0x0D, 0x33};
        return Messages({transmission, engine});
    }

    QByteArray Answer(const QString& typed) {
        requests << typed;
        const QByteArray echoed = echo ? typed.toLatin1() + '\r' : QByteArray();
        // An ELM327's count of answers to wait for is no part of the request.
        const QString command = elm327 && typed.startsWith("01") && typed.size() == 5 ? typed.left(4) : typed;
        QByteArray reply;
        if (command == "ATZ") {
            echo = true;
            headers = false;
            reply = "\r" + Id().toLatin1();
        } else if (command == "ATE0") {
            echo = false;
            reply = "OK";
        } else if (command == "ATL0" || (elm327 && (command == "ATSP0" || command == "ATAT1"))) {
            reply = "OK";
        } else if (command == "ATI") {
            reply = Id().toLatin1();
        } else if (elm327 && command == "ATDPN") {
            reply = "A3";
        } else if (elm327 && command == "ATH1") {
            headers = !(reset && refusedHeadersAfterReset-- > 0);
            reply = headers ? "OK" : "?";
        } else if (command == "0100") {
            reply = reset && silentChecksAfterReset-- > 0
                        ? "NO DATA"
                        : Messages({{0x10, 0x41, 0x00, 0xBE, 0x1F, 0xB8, 0x10}});
        } else if (command == "010C" && ++engineRequests == resetAt) {
            echo = true;
            headers = false;
            reset = true;
            reply = resetText.toLatin1();
        } else if (command == "010D" && elm327 && reset && silentEngineAfterReset-- > 0) {
            reply = Messages({{0x18, 0x41, 0x0D, 0x33}});
        } else if (command == "010C" || command == "010D") {
            reply = Values(command.mid(2).toInt(nullptr, 16));
        } else {
            reply = "?";
        }
        return echoed + reply + "\r\r>";
    }
};

class ChipResetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        OpenLogFile(dir.path());
        CreateComPort(std::make_unique<TAnsweringPort>(
            [chip = chip](const QString& command) { return chip->Answer(command); }));
        ComPort->Open();
        ResetLinkState();
        ExchangeTiming = {.waitMs = 20, .maxWaits = 2};
        ASSERT_TRUE(BringUpLink({}).Ok());
        chip->requests.clear();
    }
    void TearDown() override {
        CloseComPort();
        IdentifyChip(QString());
        CloseLogFile();
    }

    // Each cycle's two values, "!" in front of one that came with a reason.
    QList<QStringList> Poll(int cycles) {
        QList<QStringList> shown;
        BeginLivePolling();
        for (int c = 0; c < cycles; ++c) {
            QStringList values(2);
            ReadLiveValues(
                {"0C", "0D"}, [&](qsizetype i, const QString& value) { values[i] += value.trimmed(); },
                [&](qsizetype i, const QString& reason) {
                    values[i] = "!";
                    reasons << reason;
                });
            shown << values;
        }
        EndLivePolling();
        return shown;
    }

    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
    std::shared_ptr<TChipModel> chip = std::make_shared<TChipModel>();
    QStringList reasons;
};

TEST(ChipResetLine, IsTheLowVoltageWordOrAnIdentityPrintedUnasked) {
    struct TCase {
        const char* raw;
        const char* line;
    };
    const TCase cases[] = {
        {"LV RESET\r\rELM327 v1.5", "LV RESET"},
        {"\rELM327 v1.5", "ELM327 v1.5"},
        {"ELM323 v1.1", "ELM323 v1.1"},
        {"elm327 v2.1", "elm327 v2.1"},           // a clone's identity, in lower case
        {"41 0C 1A F8\r\rLV RESET", "LV RESET"},  // whatever came before it is not trusted
        {"41 0C 1A F8", ""},
        {"NO DATA", ""},
        {"OK", ""},
        {"ELM327", ""},  // no version: not the power-up text
        {"SEARCHING...\r41 0C 1A F8", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ChipResetLine(ParseElmReply(QByteArray(c.raw) + "\r\r>")), QString::fromLatin1(c.line))
            << c.raw;
}

TEST_F(ChipResetTest, TheLinkIsBroughtUpAgainAndPollingGoesOn) {
    struct TCase {
        const char* resetText;
        const char* line;
    };
    const TCase cases[] = {
        {"LV RESET\r\rELM323 v1.1", "LV RESET"},
        {"\rELM323 v1.1", "ELM323 v1.1"},  // a reset without the low-voltage word
    };
    for (const TCase& c : cases) {
        chip->resetText = QString::fromLatin1(c.resetText);
        chip->resetAt = 2;
        chip->engineRequests = 0;
        reasons.clear();
        const QList<QStringList> shown = Poll(3);
        EXPECT_EQ(shown, (QList<QStringList>{{"1726", "50"}, {"!Error", "50"}, {"1726", "50"}})) << c.line;
        const QString reason =
            QStringLiteral("the interface reset itself (\"%1\"); the link was brought up again")
                .arg(QString::fromLatin1(c.line));
        EXPECT_EQ(reasons, QStringList{reason});
        EXPECT_EQ(LiveInterfaceResets(), 1);
        // The chip's set-up again, and the check that the ECU answers, before the next value.
        EXPECT_EQ(chip->requests, (QStringList{"010C", "010D", "010C", "ATZ", "ATE0", "ATL0", "ATI", "0100",
                                               "010D", "010C", "010D"}));
        const QStringList events = ReadLogEvents(dir.path());
        const QString said = QStringLiteral(
                                 " - The interface reset itself during live polling (\"%1\"): bringing the "
                                 "link up again")
                                 .arg(QString::fromLatin1(c.line));
        const qsizetype at = events.indexOf(said);
        ASSERT_GE(at, 0) << events.join('\n').toStdString();
        EXPECT_TRUE(events.mid(at).contains(" - The link is up again after the interface's reset"));
        chip->requests.clear();
    }
}

// The ECU check after the reset finds no ECU: no value is asked of a chip in
// a state not known until the link is up again, which the next cycle tries.
TEST_F(ChipResetTest, ALinkThatDoesNotComeUpAgainIsSaidAndTriedAgainNextCycle) {
    chip->resetText = "LV RESET\r\rELM323 v1.1";
    chip->resetAt = 1;
    chip->silentChecksAfterReset = 4;  // the check's three tries and the one that tells why
    const QList<QStringList> shown = Poll(2);
    EXPECT_EQ(shown, (QList<QStringList>{{"!Error", "!Error"}, {"1726", "50"}}));
    ASSERT_EQ(reasons.size(), 2);
    const QString why = "ECU check (0100): no ECU answers \"0100\" (the interface says \"NO DATA\")";
    EXPECT_EQ(
        reasons[0],
        "the interface reset itself (\"LV RESET\"); the link could not be brought up again (" + why + ")");
    EXPECT_EQ(reasons[1], "the link is not up again since the interface reset itself (" + why + ")");
    EXPECT_EQ(chip->requests.filter(QRegularExpression("^01")),
              (QStringList{"010C", "0100", "0100", "0100", "0100", "0100", "010C", "010D"}))
        << "0D not asked while the link is down";
    const QStringList events = ReadLogEvents(dir.path());
    EXPECT_EQ(
        events.filter(" - The link could not be brought up again after the interface's reset: " + why).size(),
        1);
    EXPECT_EQ(events.filter(" - Bringing the link up again after the interface's reset").size(), 1);
    EXPECT_EQ(events.filter(" - The link is up again after the interface's reset").size(), 1);
}

// An ELM327 whose transmission answers first: after the reset the chip
// refuses the headers once. Without them the transmission's values would
// pass for the engine's, so the link counts as not up again, nothing is
// asked, and the next cycle's bring-up gets the headers back.
TEST_F(ChipResetTest, HeadersThatDoNotComeBackLeaveTheLinkOwed) {
    chip->elm327 = true;
    chip->echo = true;
    ASSERT_TRUE(BringUpLink({}).Ok());
    ASSERT_TRUE(HeadersOn);
    chip->resetText = "LV RESET\r\rELM327 v1.5";
    chip->resetAt = 2;
    chip->refusedHeadersAfterReset = 1;
    const QList<QStringList> shown = Poll(3);
    EXPECT_EQ(shown, (QList<QStringList>{{"1726", "50"}, {"!Error", "!Error"}, {"1726", "50"}}));
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_EQ(reasons[0],
              "the interface reset itself (\"LV RESET\"); the link could not be brought up again (the "
              "headers could not be switched on again)");
    EXPECT_EQ(reasons[1],
              "the link is not up again since the interface reset itself (the headers could not be "
              "switched on again)");
    EXPECT_TRUE(HeadersOn);
}

// The engine, which answered 0D before the reset, is silent to the first
// request for it after: what polling learnt is gone with the chip's state,
// but the car is the same, and the transmission's 51 km/h is not the engine's.
TEST_F(ChipResetTest, AfterAResetTheOtherEcusAnswerAloneIsNotTheEngines) {
    chip->elm327 = true;
    chip->echo = true;
    ASSERT_TRUE(BringUpLink({}).Ok());
    ASSERT_TRUE(HeadersOn);
    chip->resetText = "LV RESET\r\rELM327 v1.5";
    chip->resetAt = 2;
    chip->silentEngineAfterReset = 1;
    const QList<QStringList> shown = Poll(3);
    EXPECT_EQ(shown, (QList<QStringList>{{"1726", "50"}, {"!Error", "!Error"}, {"1726", "50"}}));
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_TRUE(reasons[1].contains("ECU 18's answer is not the engine's")) << reasons[1].toStdString();
}

}  // namespace
