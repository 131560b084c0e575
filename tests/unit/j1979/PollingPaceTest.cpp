// The bus floor of live polling on a port that keeps its own time: P3 before
// each K-line request, also when the chip answers at once; no added wait when
// the chip itself took that long; the request rate on CAN.
#include <gtest/gtest.h>

#include <vector>

#include "EcuFixture.h"
#include "j1979/ChipFamily.h"
#include "j1979/LivePolling.h"

namespace {

// One request as the chip saw it, in the port's time.
struct TTimedRequest {
    QString command;
    qint64 sentMs = 0;
    qint64 answeredMs = 0;  // the prompt's time
};

class PollingPaceTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        savedFamily_ = ChipFamily;
        savedProtocol_ = ObdProtocol;
        savedHeaders_ = HeadersOn;
        // The chip answers each request after chipMs of its own time.
        CreateComPort(std::make_unique<TAnsweringPort>([this](const QString& command) -> QByteArray {
            TTimedRequest r{command, clockMs, clockMs + chipMs};
            clockMs += chipMs;
            requests.push_back(r);
            return ReplyTo(command) + "\r\r>";
        }));
        ComPort->Open();
        PollingClock = {[this] { return clockMs; }, [this](qint64 ms) { clockMs += ms; }};
    }
    void TearDown() override {
        PollingClock = {};
        PollingSettings = {};
        ChipFamily = savedFamily_;
        ObdProtocol = savedProtocol_;
        HeadersOn = savedHeaders_;
        ServiceTest::TearDown();
    }

    static QByteArray ReplyTo(const QString& command) {
        if (command.startsWith(QLatin1String("AT")))
            return "OK";
        if (command == QLatin1String("0100"))
            return "41 00 BE 1F B8 10";
        // The engine's answer for each PID asked, the count digit left off.
        QByteArray reply = "41";
        QString pids = command.mid(2);
        if (pids.size() % 2 == 1)
            pids.chop(1);
        for (qsizetype at = 0; at + 2 <= pids.size(); at += 2) {
            const QString pid = pids.mid(at, 2);
            reply += ' ' + pid.toLatin1() + (pid == QLatin1String("0C") ? " 1A F8" : " 32");
        }
        return reply;
    }

    // Cycles over 0C and 0D from a fresh start of polling.
    void Poll(int cycles) {
        BeginLivePolling();
        for (int c = 0; c < cycles; ++c) ReadLiveValues({"0C", "0D"}, [](qsizetype, const QString&) {});
        EndLivePolling();
    }

    qint64 clockMs = 1000;
    qint64 chipMs = 0;
    std::vector<TTimedRequest> requests;

  private:
    TChipFamily savedFamily_ = TChipFamily::Elm323;
    int savedProtocol_ = 0;
    bool savedHeaders_ = false;
};

// Between the end of one reply and the next request on the K-line: the chip's
// own wait after the last answer counts towards P3, but never more than the
// exchange took.
TEST_F(PollingPaceTest, TheKLineGetsP3BeforeEveryRequestOnEveryChip) {
    struct TCase {
        const char* name;
        TChipFamily family;
        int protocol;
        bool fastPoll;
        qint64 chipMs;  // an exchange's time at the chip
        qint64 gapMs;   // from a reply's end to the next request
    };
    const TCase cases[] = {
        {"an ELM323 that answers at once (a replay, a simulator without pacing)", TChipFamily::Elm323, 0,
         false, 0, 55},
        {"an ELM323 that waits its ST of 200 ms: nothing added", TChipFamily::Elm323, 0, false, 260, 0},
        {"an ELM323 at the fast polling ST of 52 ms: the rest of P3", TChipFamily::Elm323, 0, true, 90, 3},
        {"an ELM323 at the fast polling ST that answers at once", TChipFamily::Elm323, 0, true, 0, 55},
        {"an ELM323 quicker than its ST", TChipFamily::Elm323, 0, false, 20, 35},
        {"an ELM327 on ISO 9141-2 that answers at once", TChipFamily::Elm327, 3, false, 0, 55},
        {"an ELM327 on ISO 9141-2 after a slow answer", TChipFamily::Elm327, 3, false, 120, 55},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChipFamily = c.family;
        ObdProtocol = c.protocol;
        PollingSettings.FastPoll = c.fastPoll;
        chipMs = c.chipMs;
        requests.clear();
        Poll(4);
        ASSERT_GE(requests.size(), 8u);
        // An AT command (fast polling's ST) puts nothing on the bus: the next
        // request keeps the whole P3 after it, as is safe.
        for (std::size_t i = 1; i < requests.size(); ++i) {
            if (requests[i - 1].command.startsWith(QLatin1String("AT")))
                continue;
            EXPECT_EQ(requests[i].sentMs - requests[i - 1].answeredMs, c.gapMs)
                << requests[i - 1].command.toStdString() << " then " << requests[i].command.toStdString();
        }
    }
}

// On CAN the requests start no more often than --max-rate allows, however
// fast the chip; a slower chip is not held back further.
TEST_F(PollingPaceTest, CanRequestsKeepTheRequestRate) {
    struct TCase {
        int maxRate;
        qint64 chipMs;
        qint64 startGapMs;  // from one request to the next
    };
    const TCase cases[] = {{50, 0, 20}, {10, 0, 100}, {50, 5, 20}, {50, 30, 30}};
    ChipFamily = TChipFamily::Elm327;
    ObdProtocol = 6;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxRate << " a second, " << c.chipMs << " ms at the chip");
        PollingSettings.MaxRate = c.maxRate;
        chipMs = c.chipMs;
        requests.clear();
        Poll(4);
        ASSERT_GE(requests.size(), 6u);
        QStringList commands;
        for (const TTimedRequest& r : requests) commands << r.command;
        EXPECT_TRUE(commands.contains(QStringLiteral("010C0D1")))
            << "learnt and grouped: " << commands.join(' ').toStdString();
        for (std::size_t i = 1; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].sentMs - requests[i - 1].sentMs, c.startGapMs)
                << requests[i - 1].command.toStdString() << " then " << requests[i].command.toStdString();
    }
}

}  // namespace
