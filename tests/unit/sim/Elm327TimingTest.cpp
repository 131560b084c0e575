// The ELM327's timing as the chip itself decides it, read from the output it schedules (so no clock
// is involved): the count digit, several PIDs in one CAN request, ST and the adaptive timing, an ECU
// that answers later than the engine, and the ELM323's K-line waits.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/Chip.h"
#include "sim/Scenario.h"
#include "sim/Vehicle.h"

namespace {

// The transmission answers PID $0D beside the engine; both say 50 km/h.
const char* const kTransmission =
    "[ecu transmission]\naddress = 18\ncan-id = 7E9\nservices = 01\npids = 01 0D\npid.0D = 32\n";

struct TCar {
    explicit TCar(const std::string& scenarioText, bool elm327 = true, int ecuDelayMs = -1) {
        scenario = elmsim::defaultScenario();
        std::string error;
        EXPECT_TRUE(
            elmsim::applyScenario("[ecu engine]\npid.0D = 32\n" + scenarioText, "test", scenario, &error))
            << error;
        if (elm327)
            elmsim::useElm327(scenario);
        vehicle = std::make_unique<elmsim::Vehicle>(scenario);
        chip = std::make_unique<elmsim::Chip>(scenario.chip, *vehicle,
                                              elmsim::ChipTiming{false, ecuDelayMs, 1000000});
        chip->execute("ATL0", 100, 0);
        if (elm327)
            chip->execute("ATSP6", 100, 0);  // no search text in front of the first answer
    }
    elmsim::Output ask(const std::string& command, double now = 0) {
        return chip->execute(command, 100, now);
    }

    elmsim::Scenario scenario;
    std::unique_ptr<elmsim::Vehicle> vehicle;
    std::unique_ptr<elmsim::Chip> chip;
};

// The lines of an output, without the prompt and blank lines.
std::vector<std::string> lines(const elmsim::Output& out) {
    std::string all;
    for (const elmsim::Segment& s : out) all += s.bytes;
    std::vector<std::string> result;
    std::string line;
    for (char c : all) {
        if (c == '\r' || c == '>') {
            if (!line.empty())
                result.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return result;
}

// When the prompt is due, in ms after the command, the line's own time left out.
int promptAtMs(const elmsim::Output& out) {
    int t = 0;
    for (const elmsim::Segment& s : out) {
        t = std::max(t, s.atMs) + s.delayMs;
        if (s.bytes.find('>') != std::string::npos)
            return t;
    }
    return -1;
}

// When the last data line is due.
int lastAnswerAtMs(const elmsim::Output& out) {
    int t = 0;
    int last = -1;
    for (const elmsim::Segment& s : out) {
        t = std::max(t, s.atMs) + s.delayMs;
        if (s.bytes.find('>') == std::string::npos &&
            s.bytes.find_first_of("0123456789") != std::string::npos)
            last = t;
    }
    return last;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(Elm327Timing, TheCountDigitEndsTheWaitAfterThatManyAnswers) {
    struct TCase {
        const char* name;
        const char* chipKeys;
        const char* request;
        Lines answer;
        bool promptAtOnce;  // the prompt right after the last answer, not ST later
    };
    const Lines both = {"41 0D 32", "41 0D 32"};
    const TCase cases[] = {
        {"no digit: both ECUs, then ST", "", "010D", both, false},
        {"one: the engine only", "", "010D1", {"41 0D 32"}, true},
        {"two: both", "", "010D2", both, true},
        {"more than answer: ST after the last", "", "010D3", both, false},
        {"before v1.3 the digit is not taken", "[chip]\nid = ELM327 v1.2\n", "010D1", {"?"}, false},
        {"a clone that claims v1.5 without it", "[chip]\ncount-digit = off\n", "010D1", {"?"}, false},
    };
    for (const TCase& c : cases) {
        TCar car(std::string(kTransmission) + c.chipKeys);
        car.ask("0100");  // the same first answer for every case, so that adaptive timing starts alike
        const elmsim::Output out = car.ask(c.request);
        EXPECT_EQ(lines(out), c.answer) << c.name;
        if (c.answer.front() == "?")
            continue;
        const int gap = promptAtMs(out) - lastAnswerAtMs(out);
        if (c.promptAtOnce)
            EXPECT_EQ(gap, 0) << c.name;
        else
            EXPECT_GT(gap, 0) << c.name;
    }
    TCar elm323("", false);
    EXPECT_EQ(lines(elm323.ask("010D1")), Lines{"?"});
}

TEST(Elm327Timing, SeveralPidsInOneCanRequestComeAsOneMessagePerEcu) {
    TCar car(kTransmission);
    // Engine: 41 0C aa bb 0D cc 05 dd is eight bytes, so two frames; the transmission has $0D only.
    const Lines three = lines(car.ask("010C0D05"));
    ASSERT_EQ(three.size(), 4u);
    EXPECT_EQ(three[0], "008");
    EXPECT_EQ(three[1].substr(0, 8), "0: 41 0C");
    EXPECT_EQ(three[2].substr(0, 5), "1: 05");
    EXPECT_EQ(three[3], "41 0D 32");
    // Up to six PIDs fit the request; a seventh makes it longer than the chip sends.
    EXPECT_EQ(lines(car.ask("010C0D05040B0F")).front(), "00E");
    EXPECT_EQ(lines(car.ask("010C0D05040B0F11")), Lines{"?"});
    // Only PIDs no ECU has: no answer at all.
    EXPECT_EQ(lines(car.ask("015051")), Lines{"NO DATA"});
    // With headers every frame shows its sender.
    car.ask("ATH1");
    const Lines headed = lines(car.ask("010D05"));
    ASSERT_EQ(headed.size(), 2u);
    EXPECT_EQ(headed[0].substr(0, 19), "7E8 05 41 0D 32 05 ");
    EXPECT_EQ(headed[1], "7E9 03 41 0D 32");
}

TEST(Elm327Timing, AnEcuThatAnswersFewerPidsThanAskedAndAnElm323) {
    TCar limited("[ecu engine]\nmax-pids = 2\n");
    EXPECT_EQ(lines(limited.ask("010D0C05")).size(), 1u) << "41 0D xx 0C xx xx: one frame";
    // K-line ECUs take one PID a request.
    TCar elm323("", false);
    EXPECT_EQ(lines(elm323.ask("010D0C")), Lines{"NO DATA"});
}

TEST(Elm327Timing, StShorterThanTheAnswerTimeGivesNoDataAndALaterEcuIsNotHeard) {
    // The engine answers after 20 ms, the transmission 40 ms after it.
    TCar car(std::string(kTransmission) + "[ecu transmission]\nanswer-ms = 60\n", true, 20);
    car.ask("ATAT0");
    car.ask("ATST04");  // 16 ms
    EXPECT_EQ(lines(car.ask("010D")), Lines{"NO DATA"});
    car.ask("ATST06");  // 24 ms: the engine is heard, the transmission comes too late
    EXPECT_EQ(lines(car.ask("010D")), Lines{"41 0D 32"});
    car.ask("ATST0B");  // 44 ms
    EXPECT_EQ(lines(car.ask("010D")).size(), 2u);
    const elmsim::Output out = car.ask("010D");
    EXPECT_EQ(promptAtMs(out), 60 + 44);
}

TEST(Elm327Timing, AdaptiveTimingShortensTheWaitFromTheAnswerTimesItSaw) {
    struct TCase {
        const char* setting;
        int waitAfterLast;  // once an answer has been timed
    };
    // The engine answers in 5 ms, the transmission 10 ms after it: the longest gap is 10 ms.
    const TCase cases[] = {{"ATAT0", 200}, {"ATAT1", 10 + 5 + 8}, {"ATAT2", 10 + 2 + 4}};
    for (const TCase& c : cases) {
        TCar car(kTransmission);
        car.ask(c.setting);
        const elmsim::Output first = car.ask("010D");
        EXPECT_EQ(promptAtMs(first) - lastAnswerAtMs(first), 200) << c.setting << ": nothing learnt yet";
        const elmsim::Output next = car.ask("010D");
        EXPECT_EQ(lines(next).size(), 2u) << c.setting << ": the later ECU is still heard";
        EXPECT_EQ(promptAtMs(next) - lastAnswerAtMs(next), c.waitAfterLast) << c.setting;
    }
    // A clone without it takes the command and waits ST all the same.
    TCar clone(std::string("[chip]\nadaptive-timing = off\n") + kTransmission);
    EXPECT_EQ(lines(clone.ask("ATAT2")), Lines{"OK"});
    clone.ask("010D");
    const elmsim::Output unlearnt = clone.ask("010D");
    EXPECT_EQ(promptAtMs(unlearnt) - lastAnswerAtMs(unlearnt), 200);
    // ST stays the upper bound.
    TCar car(kTransmission);
    car.ask("010D");
    car.ask("ATST03");
    const elmsim::Output capped = car.ask("010D1");
    EXPECT_EQ(lines(capped), Lines{"41 0D 32"});
}

TEST(Elm327Timing, TheElm323KeepsStAndTheKLinesP3) {
    TCar car("", false);
    const elmsim::Output out = car.ask("010D", 10.0);
    EXPECT_EQ(promptAtMs(out) - lastAnswerAtMs(out), 200) << "ST after the last message";
    EXPECT_EQ(lastAnswerAtMs(out), 30) << "P2 before the message";
    car.ask("ATST0D");  // 52 ms
    const elmsim::Output shortSt = car.ask("010D", 11.0);
    EXPECT_EQ(promptAtMs(shortSt) - lastAnswerAtMs(shortSt), 52);
    // A request 10 ms after the last message waits until P3 (55 ms) has passed on the bus.
    const double lastMessage = 11.0 + lastAnswerAtMs(shortSt) / 1000.0;
    const elmsim::Output soon = car.ask("010D", lastMessage + 0.010);
    EXPECT_NEAR(lastAnswerAtMs(soon), 45 + 30, 1);
}
