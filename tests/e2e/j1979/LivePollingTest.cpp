// Live polling over the real serial port against the simulator: what the
// engine learns on an ELM327 and the requests it then makes, the values it
// gives (the same as with plain requests), its fall-backs, the bus-safe floor
// as the simulator sees it, and an ELM323 that gets exactly today's requests.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "j1979/DashBoard.h"
#include "j1979/Helpers.h"
#include "j1979/LivePolling.h"
#include "j1979/OBD_J1979.h"
#include "j1979/SensorPolling.h"
#include "link/LinkState.h"
#include "link/PortErrors.h"
#include "support/QtPrinters.h"
#include "support/SimulatorLink.h"
#include "support/ThreadCpu.h"

namespace {

constexpr double kDriveTime = 300.0;  // warm, 50 km/h

// The transmission answers $0D beside the engine.
const char* const kTransmission =
    "[ecu transmission]\naddress = 18\ncan-id = 7E9\nservices = 01\npids = 01 0D\n";

struct TTraced {
    double at = 0;  // seconds since the simulator started; with times only
    QString line;   // "> 010C1" or "< 41 0C ..."
};

// A link to a simulator that tells each request and reply, brought up as the
// initialisation does (the chip, then on an ELM327 the protocol).
class TPolledCar {
  public:
    explicit TPolledCar(elmsim::Options options, bool paced = false) {
        EXPECT_TRUE(dir.isValid());
        options.driveTime = kDriveTime;
        const bool timed = paced || options.traceTimes;
        options.traceTimes = timed;
        options.trace = [this, timed](std::string_view line) {
            std::lock_guard guard(lock);
            TTraced t;
            std::string text(line);
            if (timed) {
                int used = 0;
                std::sscanf(text.c_str(), "%lf %n", &t.at, &used);
                text = text.substr(static_cast<std::size_t>(used));
            }
            t.line = QString::fromStdString(text);
            traced.push_back(t);
        };
        CreateServiceObjects();
        if (paced) {
            // The link as in OpenSimulatorLink, but with the line's pace and the chip's waits.
            sim = std::make_unique<elmsim::Simulator>(options);
            std::string error;
            EXPECT_TRUE(sim->start(&error)) << error;
            OpenLogFile(dir.path());
            ResetLinkState();
            ExchangeTiming = {.waitMs = 2000, .maxWaits = 20};
            EXPECT_TRUE(CreateComPort());
            ComPort->SetPort(QString::fromStdString(sim->slavePath()));
            ComPort->Open();
        } else {
            OpenSimulatorLink(sim, options, dir.path());
        }
        ResetChipAsTheInitialisationDoes();
        IdentifyChip(ElmVersion());
        if (ChipFamily == TChipFamily::Elm327)
            SetUpProtocol();
        Mode01->Init();
    }
    ~TPolledCar() {
        ReleaseServiceObjects();
        CloseSimulatorLink(sim);
        PollingSettings = {};
    }

    // Cycles over pids from a fresh start of polling; the values of each cycle.
    std::vector<QStringList> Poll(const QStringList& pids, int cycles) {
        Forget();
        std::vector<QStringList> all;
        BeginLivePolling();
        for (int c = 0; c < cycles; ++c) {
            QStringList values(pids.size());
            ReadLiveValues(pids, [&](qsizetype i, const QString& v) { values[i] = v; });
            all.push_back(values);
        }
        EndLivePolling();
        return all;
    }
    void Forget() {
        std::lock_guard guard(lock);
        traced.clear();
    }
    std::vector<TTraced> Traced() {
        std::lock_guard guard(lock);
        return traced;
    }
    QStringList Requests() {
        QStringList requests;
        for (const TTraced& t : Traced())
            if (t.line.startsWith(QLatin1String("> ")))
                requests << t.line.mid(2).section(QLatin1Char(' '), 0, 0);
        return requests;
    }

    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
    std::unique_ptr<elmsim::Simulator> sim;
    std::mutex lock;
    std::vector<TTraced> traced;
};

elmsim::Options Elm327(const std::string& scenario = {}) {
    elmsim::Options o;
    o.chip = "elm327";
    o.scenarioText = scenario;
    return o;
}

const QStringList kPids = {"0C", "0D", "05"};

// The stretch over which a thread that should sleep has its CPU time measured.
constexpr qint64 kQuietStretchMs = 600;

}  // namespace

TEST(LivePolling, AnElm323GetsExactlyTodaysRequests) {
    TPolledCar car({});
    const std::vector<QStringList> values = car.Poll(kPids, 2);
    EXPECT_EQ(car.Requests(), QStringList({"010C", "010D", "0105", "010C", "010D", "0105"}));
    EXPECT_EQ(values[0], values[1]);
    // Fast polling shortens ST while polling and puts it back; the requests stay.
    PollingSettings.FastPoll = true;
    EXPECT_EQ(car.Poll(kPids, 2), values);
    EXPECT_EQ(car.Requests(),
              QStringList({"ATST0D", "010C", "010D", "0105", "010C", "010D", "0105", "ATST32"}));
}

// The first cycle asks each PID plainly and learns which ECUs answer it; from
// then on the count digit goes with it, and on CAN the PIDs share a request
// whichever ECUs answer them, its count digit the number of ECUs that answer
// any of them. A request two ECUs answer is asked for two answers, so the
// later one is never cut off. The blanks are off while polling (ATS0) and on
// again after it.
TEST(LivePolling, TheCountDigitIsLearntPerPidWithOneAndTwoEcus) {
    struct TCase {
        const char* name;
        const char* scenario;
        QStringList learnt;  // the requests of a cycle once learnt
    };
    const TCase cases[] = {
        {"engine alone", "", {"010C0D051"}},
        {"transmission answers 0D too", kTransmission, {"010C0D052"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> plainValues;
        {
            TPolledCar car(Elm327(c.scenario));
            PollingSettings.PlainPoll = true;
            plainValues = car.Poll(kPids, 1);
            EXPECT_EQ(car.Requests(), QStringList({"010C", "010D", "0105"}));
        }
        TPolledCar car(Elm327(c.scenario));
        const std::vector<QStringList> values = car.Poll(kPids, 3);
        const QStringList expected =
            QStringList{"ATAT1", "ATS0", "010C", "010D", "0105"} + c.learnt + c.learnt + QStringList{"ATS1"};
        EXPECT_EQ(car.Requests(), expected);
        for (const QStringList& v : values) EXPECT_EQ(v, plainValues[0]);
        // Both ECUs' answers came to the counted request.
        for (const TTraced& t : car.Traced()) {
            if (t.line.startsWith(QLatin1String("< 41 0D"))) {
                EXPECT_EQ(t.line.count(QLatin1String("41 0D")), QString(c.scenario).isEmpty() ? 1 : 2)
                    << t.line.toStdString();
            }
        }
    }
}

// The window's table and dashboard show the same values whether the PIDs are
// asked one by one or learnt and grouped: the multi-PID answers split back
// into the right rows.
TEST(LivePolling, TheTableAndTheDashboardShowTheSameValuesInBothModes) {
    TSensorTable tables[2];
    TDashBoardValues boards[2];
    QStringList requests[2];
    for (int learnt = 0; learnt < 2; ++learnt) {
        TPolledCar car(Elm327());
        PollingSettings.PlainPoll = learnt == 0;
        TSensorTable& table = tables[learnt];
        InitSensorTable(table);
        CopySupportedPids(Mode01->SupportedPids, table);
        TDashBoard board;
        board.SwitchAllOn();
        car.Forget();
        BeginLivePolling();
        for (int cycle = 0; cycle < 2; ++cycle) {
            PollSensorTable(table);
            PollDashBoard(board);
        }
        EndLivePolling();
        boards[learnt] = board.Values();
        requests[learnt] = car.Requests();
    }
    int compared = 0;
    for (std::size_t i = 0; i < tables[0].size(); ++i) {
        if (!tables[0][i].Listed)
            continue;
        EXPECT_EQ(tables[1][i].Value, tables[0][i].Value) << "PID " << tables[0][i].PIDText.toStdString();
        compared += tables[0][i].Enabled && tables[0][i].Value != QLatin1String("Error");
    }
    EXPECT_GE(compared, 15);
    EXPECT_EQ(boards[1].RpmValue, boards[0].RpmValue);
    EXPECT_EQ(boards[1].KmhValue, boards[0].KmhValue);
    EXPECT_EQ(boards[1].WaterValue, boards[0].WaterValue);
    EXPECT_EQ(boards[1].LoadValue, boards[0].LoadValue);
    EXPECT_LT(requests[1].size(), requests[0].size()) << requests[1].join(' ').toStdString();
    EXPECT_TRUE(std::any_of(requests[1].begin(), requests[1].end(), [](const QString& r) {
        return r.size() > 7;
    })) << "several PIDs a request";
}

// The two-ECU CAN car whose transmission lists 04, 0C and 11 in its bitmap
// but answers only 05 and 0D: six PIDs go in one request a cycle, with the
// count digit 2, and both ECUs' answers come to it; the values are those of
// plain requests (the engine's). The blanks are off while polling and on
// again after it; a chip that refuses ATS0 keeps them and polls the same.
TEST(LivePolling, SixPidsOnTheTwoEcuCarGoInOneRequestACycle) {
    const QStringList six = {"0C", "0D", "05", "04", "11", "0F"};
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the chip refuses ATS0" : "the chip takes ATS0");
        elmsim::Options options = Elm327();
        options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/can-lists-more.ini";
        if (refused)
            options.faults.push_back({.kind = elmsim::FaultKind::Unknown, .command = "ATS0"});
        std::vector<QStringList> plain;
        {
            TPolledCar car(options);
            PollingSettings.PlainPoll = true;
            plain = car.Poll(six, 1);
        }
        TPolledCar car(options);
        const std::vector<QStringList> values = car.Poll(six, 4);
        for (const QStringList& v : values) EXPECT_EQ(v, plain[0]);
        EXPECT_FALSE(plain[0].contains(QStringLiteral("Error"))) << plain[0].join(' ').toStdString();
        const QStringList requests = car.Requests();
        EXPECT_EQ(requests, QStringList({"ATAT1", "ATS0", "010C", "010D", "0105", "0104", "0111", "010F",
                                         "010C0D0504110F2", "010C0D0504110F2", "010C0D0504110F2", "ATS1"})
                                .mid(0, refused ? 11 : 12))
            << requests.join(' ').toStdString();
        int grouped = 0;
        const std::vector<TTraced> traced = car.Traced();
        for (std::size_t i = 1; i < traced.size(); ++i) {
            if (traced[i - 1].line != QLatin1String("> 010C0D0504110F2"))
                continue;
            ++grouped;
            const QString& reply = traced[i].line;
            // The engine's three frames and the transmission's one, blanks as the chip was told.
            EXPECT_TRUE(reply.contains(refused ? "7E9 05 41 0D 33 05 78" : "7E905410D330578"))
                << reply.toStdString();
            EXPECT_TRUE(reply.contains(refused ? "7E8 10 0E 41 0C" : "7E8100E410C")) << reply.toStdString();
        }
        EXPECT_EQ(grouped, 3);
    }
}

// The transmission leaves road speed out of one answer, or stops answering
// mid-run: what it no longer answers is asked plainly at once (after a stop
// for two cycles, then it is no longer waited for and the six PIDs go with the
// count digit 1); the values stay the engine's throughout.
TEST(LivePolling, AnEcuThatLeavesAnswersOutIsLearntAgain) {
    const QStringList six = {"0C", "0D", "05", "04", "11", "0F"};
    struct TCase {
        const char* name;
        elmsim::FaultRule fault;  // from the third cycle on
        QStringList requests;     // from the second cycle on
    };
    const TCase cases[] = {
        {"road speed left out once",
         {.kind = elmsim::FaultKind::LeaveOut, .command = "01*", .count = 1, .ecu = 0x18, .pid = 0x0D},
         {"010C0D0504110F2", "010C0D0504110F2", "010D", "010C0D0504110F2", "010C0D0504110F2", "ATS1"}},
        {"no answer from the transmission from then on",
         {.kind = elmsim::FaultKind::LeaveOut, .command = "01*", .ecu = 0x18},
         {"010C0D0504110F2", "010C0D0504110F2", "010D", "0105", "010C0D0504110F2", "010D", "0105",
          "010C0D0504110F1", "ATS1"}},
    };
    elmsim::Options options = Elm327();
    options.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/can-lists-more.ini";
    std::vector<QStringList> plain;
    {
        TPolledCar car(options);
        PollingSettings.PlainPoll = true;
        plain = car.Poll(six, 1);
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPolledCar car(options);
        car.Forget();
        BeginLivePolling();
        std::vector<QStringList> values;
        for (int cycle = 0; cycle < 5; ++cycle) {
            if (cycle == 2)
                car.sim->injectFault(c.fault);
            QStringList v(six.size());
            ReadLiveValues(six, [&](qsizetype i, const QString& text) { v[i] = text; });
            values.push_back(v);
        }
        EndLivePolling();
        for (const QStringList& v : values) EXPECT_EQ(v, plain[0]);
        const QStringList requests = car.Requests();
        EXPECT_EQ(requests.mid(8), c.requests) << requests.join(' ').toStdString();
    }
}

// What goes wrong falls back to the plain request at once, and the PID is
// learnt again from it; the values stay right.
TEST(LivePolling, FallsBackToPlainRequestsAndLearnsAgain) {
    struct TCase {
        const char* name;
        const char* scenario;
        std::vector<elmsim::FaultRule> faults;
        QStringList requests;  // after the first, plain cycle
    };
    auto noData = [](const char* command, int count) {
        elmsim::FaultRule f;
        f.kind = elmsim::FaultKind::Status;
        f.word = "NO DATA";
        f.command = command;
        f.count = count;
        return f;
    };
    const TCase cases[] = {
        {"an old chip answers ? to the count digit",
         "[chip]\nid = ELM327 v1.2\n",
         {},
         {"010C0D051", "010C", "010D", "0105", "010C0D05", "010C0D05", "ATS1"}},
        {"a clone that claims v1.5 without it",
         "[chip]\ncount-digit = off\n",
         {},
         {"010C0D051", "010C", "010D", "0105", "010C0D05", "010C0D05", "ATS1"}},
        {"NO DATA from a wait too short for a slower answer",
         "",
         {noData("010C0D051", 1)},
         {"010C0D051", "010C", "010D", "0105", "010C0D051", "010C0D051", "ATS1"}},
        {"an ECU that answers fewer PIDs than asked",
         "[ecu engine]\nmax-pids = 1\n",
         {},
         // 0D and 05 go alone after their second miss.
         {"010C0D051", "010D", "0105", "010C0D051", "010D", "0105", "010C1", "010D1", "01051", "ATS1"}},
        {"a chip that takes the count digit and waits all the same",
         "[chip]\ncount-digit = ignored\n",
         {},
         {"010C0D051", "010C0D051", "010C0D051", "ATS1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        elmsim::Options options = Elm327(c.scenario);
        options.faults = c.faults;
        TPolledCar car(options);
        const std::vector<QStringList> values = car.Poll(kPids, 4);
        QStringList requests = car.Requests();
        ASSERT_GE(requests.size(), 5);
        EXPECT_EQ(requests.mid(0, 5), QStringList({"ATAT1", "ATS0", "010C", "010D", "0105"}));
        EXPECT_EQ(requests.mid(5), c.requests);
        for (const QStringList& v : values) {
            EXPECT_EQ(v, values[0]);
            EXPECT_FALSE(v.contains(QStringLiteral("Error"))) << v.join(' ').toStdString();
        }
    }
}

// An ECU that stops answering for a moment: its values read "Error", polling
// goes on and reads them again once it answers, grouped as before.
TEST(LivePolling, AnEcuThatStopsAnsweringGivesErrorAndPollingGoesOn) {
    elmsim::Options options = Elm327();
    elmsim::FaultRule gone;
    gone.kind = elmsim::FaultKind::Status;
    gone.word = "NO DATA";
    gone.command = "01*";
    gone.count = 4;  // the grouped request of the second cycle, then the three plain ones
    TPolledCar car(options);
    std::vector<QStringList> values;
    BeginLivePolling();
    for (int cycle = 0; cycle < 4; ++cycle) {
        if (cycle == 1)
            car.sim->injectFault(gone);
        QStringList v(kPids.size());
        ReadLiveValues(kPids, [&](qsizetype i, const QString& text) { v[i] = text; });
        values.push_back(v);
    }
    EndLivePolling();
    EXPECT_EQ(values[1], QStringList({"Error", "Error", "Error"}));
    EXPECT_FALSE(values[2].contains(QStringLiteral("Error"))) << values[2].join(' ').toStdString();
    EXPECT_EQ(values[3].size(), 3);
    const QStringList requests = car.Requests();
    EXPECT_EQ(requests.mid(requests.size() - 3), QStringList({"010C0D051", "010C0D051", "ATS1"}))
        << requests.join(' ').toStdString();
}

// A reply a byte short: the window's polling ends with the converter's
// message, as it always did; a caller that takes failed values gets "Error"
// and why for that PID, and the others of the cycle are read. Both chips;
// on the ELM327 the header's length shows the line cut short, which then
// gives no value at all rather than one that does not convert.
TEST(LivePolling, AReplyThatDoesNotConvertRaisesUnlessTheCallerTakesIt) {
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        const bool headers = std::string(chip) == "elm327";
        elmsim::Options options;
        options.chip = chip;
        TPolledCar car(options);
        const elmsim::FaultRule shortRpm{.kind = elmsim::FaultKind::Short, .command = "010C*", .count = 1};
        car.sim->injectFault(shortRpm);
        BeginLivePolling();
        const auto ignore = [](qsizetype, const QString&) {};
        if (headers)
            EXPECT_NO_THROW(ReadLiveValues(kPids, ignore));
        else
            EXPECT_THROW(ReadLiveValues(kPids, ignore), EConvertError);
        car.sim->injectFault(shortRpm);
        QStringList values(kPids.size());
        QStringList reasons(kPids.size());
        ReadLiveValues(
            kPids, [&](qsizetype i, const QString& v) { values[i] = v; },
            [&](qsizetype i, const QString& why) { reasons[i] = why; });
        EndLivePolling();
        const qsizetype rpm = kPids.indexOf(QStringLiteral("0C"));
        ASSERT_GE(rpm, 0);
        EXPECT_EQ(values[rpm], QStringLiteral("Error"));
        // While polling the ELM327's blanks are off: the line as the chip printed it.
        EXPECT_TRUE(
            reasons[rpm].startsWith(QLatin1String(headers ? "the answer \"7E804410C" : "the answer \"410C")))
            << reasons[rpm].toStdString();
        EXPECT_TRUE(reasons[rpm].contains(
            QLatin1String(headers ? "\" is cut short or garbled" : "does not convert: '$")))
            << reasons[rpm].toStdString();
        for (qsizetype i = 0; i < kPids.size(); ++i) {
            if (i == rpm)
                continue;
            EXPECT_NE(values[i], QStringLiteral("Error")) << kPids[i].toStdString();
            EXPECT_TRUE(reasons[i].isEmpty()) << kPids[i].toStdString();
        }
    }
}

// The floor as the simulator sees it, on a paced line: on CAN no more
// requests a second than allowed; on the K-line P3 between the end of a reply
// and the next request, also with the count digit.
TEST(LivePolling, TheBusSafeFloorHolds) {
    {
        elmsim::Options options = Elm327();
        options.baud = 115200;
        TPolledCar car(options, true);
        PollingSettings.MaxRate = 20;
        car.Poll({"0C", "0D"}, 6);
        std::vector<double> at;
        for (const TTraced& t : car.Traced())
            if (t.line.startsWith(QLatin1String("> ")))
                at.push_back(t.at);
        ASSERT_GE(at.size(), 8u);
        // The simulator takes each request when its thread gets to it: one gap
        // may look shorter under load, the run as a whole cannot.
        EXPECT_GE(at.back() - at.front(), 0.050 * static_cast<double>(at.size() - 1) - 0.005);
        for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 0.025) << "request " << i;
    }
    {
        elmsim::Options options = Elm327("[chip]\nfamily = elm327\nprotocol = iso9141\n");
        options.baud = 38400;
        TPolledCar car(options, true);
        car.Poll({"0C", "0D"}, 4);
        const std::vector<TTraced> traced = car.Traced();
        int counted = 0;
        for (std::size_t i = 1; i < traced.size(); ++i) {
            if (!traced[i].line.startsWith(QLatin1String("> ")) ||
                !traced[i - 1].line.startsWith(QLatin1String("< ")))
                continue;
            EXPECT_GE(traced[i].at - traced[i - 1].at, 0.055) << traced[i].line.toStdString();
            counted += traced[i].line.size() == 7;  // "> 010C1"
        }
        EXPECT_GE(counted, 4) << "the count digit was used";
    }
}

// A chip without the line's pace (the program's --simulate --fast, a replay
// with --fast, an adapter that buffers) still gets the bus floor, as the
// simulator's clock sees the requests come: P3 after every reply on the
// K-line, the request rate on CAN.
TEST(LivePolling, AChipThatAnswersAtOnceStillGetsTheFloor) {
    {
        SCOPED_TRACE("ELM323");
        elmsim::Options options;
        options.traceTimes = true;
        TPolledCar car(options);
        car.Poll(kPids, 4);
        const std::vector<TTraced> traced = car.Traced();
        int gaps = 0;
        double total = 0;
        for (std::size_t i = 1; i < traced.size(); ++i) {
            if (!traced[i].line.startsWith(QLatin1String("> ")) ||
                !traced[i - 1].line.startsWith(QLatin1String("< ")))
                continue;
            ++gaps;
            total += traced[i].at - traced[i - 1].at;
            // The simulator stamps a line when its thread gets to it, and the
            // program's clock counts whole milliseconds: one gap may look a
            // little short, the gaps together cannot.
            EXPECT_GE(traced[i].at - traced[i - 1].at, 0.045) << traced[i].line.toStdString();
        }
        EXPECT_GE(gaps, 11);
        EXPECT_GE(total, 0.055 * gaps - 0.005);
    }
    {
        SCOPED_TRACE("ELM327 on CAN");
        elmsim::Options options = Elm327();
        options.traceTimes = true;
        TPolledCar car(options);
        PollingSettings.MaxRate = 25;
        car.Poll({"0C"}, 10);
        std::vector<double> at;
        for (const TTraced& t : car.Traced())
            if (t.line.startsWith(QLatin1String("> ")))
                at.push_back(t.at);
        ASSERT_GE(at.size(), 10u);
        // As above: one gap may look shorter under load, the run as a whole cannot.
        EXPECT_GE(at.back() - at.front(), 0.040 * static_cast<double>(at.size() - 1) - 0.005);
    }
}

// An interface that goes away while polling: the cycle ends with the port's
// error, and from then on the port's own thread sleeps until the next
// initialisation opens the port again, which then finds the interface back.
TEST(LivePolling, AnInterfaceThatWentAwayLeavesThePortsThreadAsleep) {
    TPolledCar car({});
    elmsim::FaultRule gone;
    gone.kind = elmsim::FaultKind::Disappear;
    gone.command = "010D";
    car.sim->injectFault(gone);
    BeginLivePolling();
    bool failed = false;
    for (int cycle = 0; cycle < 5 && !failed; ++cycle) {
        try {
            ReadLiveValues(kPids, [](qsizetype, const QString&) {});
        } catch (const EComPortError& e) {
            failed = true;
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
                QStringLiteral(" is gone: plug it in again, then run the command again")))
                << e.what();
        }
    }
    EndLivePolling();
    ASSERT_TRUE(failed) << "the port's error ends the cycle";

    const double portBefore = ThreadCpuMs(QStringLiteral("serial-io"));
    if (portBefore < 0)
        GTEST_SKIP() << "no per-thread CPU times on this system";
    const double processBefore = ProcessCpuMs();
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < kQuietStretchMs) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double port = ThreadCpuMs(QStringLiteral("serial-io")) - portBefore;
    const double process = ProcessCpuMs() - processBefore;
    const auto elapsed = static_cast<double>(wall.elapsed());
    // A thread that spins on the vanished device keeps a core busy all along.
    EXPECT_LT(port, 0.1 * elapsed) << port << " ms of the port thread's CPU time in " << elapsed << " ms";
    EXPECT_LT(process, 0.2 * elapsed) << process << " ms of CPU time in " << elapsed << " ms";

    // Until then the port still says what became of the interface.
    EXPECT_TRUE(ComPort->Connected());
    try {
        Exchange(QStringLiteral("ATI"));
        ADD_FAILURE() << "an exchange on the vanished interface succeeded";
    } catch (const EComPortError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral(" is gone: plug it in again, then run the command again")))
            << e.what();
    }
    // The interface back (here on a new pseudo-terminal), as "Update" finds it: closed, opened, reset.
    elmsim::Options back;
    back.fast = true;
    car.sim = std::make_unique<elmsim::Simulator>(back);
    std::string error;
    ASSERT_TRUE(car.sim->start(&error)) << error;
    ComPort->Close();
    ComPort->SetPort(QString::fromStdString(car.sim->slavePath()));
    ComPort->Open();
    ResetChipAsTheInitialisationDoes();
    QStringList values(kPids.size());
    BeginLivePolling();
    ReadLiveValues(kPids, [&](qsizetype i, const QString& v) { values[i] = v; });
    EndLivePolling();
    EXPECT_FALSE(values.contains(QStringLiteral("Error"))) << values.join(' ').toStdString();
}
