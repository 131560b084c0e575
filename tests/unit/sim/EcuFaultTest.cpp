// Faults of one ECU on the bus: response pending (7F SID 78, then its answer or nothing) as each
// chip passes it on, and a line with a wrong check byte or cut short while the other ECU's is whole.
#include <gtest/gtest.h>

#include "PtyClient.h"

using simtest::Rig;

namespace {

using Lines = std::vector<std::string>;

struct Case {
    const char* name;
    const char* file;    // a scenario of sim/scenarios, "" for the default car
    const char* change;  // scenario lines after it
    const char* fault;
    Lines first;  // the reply up to the prompt
    Lines later;  // what the chip prints after its prompt, up to a second one; empty: nothing
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class EcuFaults : public testing::TestWithParam<Case> {};

TEST_P(EcuFaults, OnlyTheFaultyEcusAnswerChanges) {
    const Case& c = GetParam();
    elmsim::Options o = Rig::fastOptions(c.change);
    if (*c.file)
        o.scenarioFile = std::string(SIM_SCENARIO_DIR) + "/" + c.file;
    elmsim::FaultRule rule;
    std::string why;
    ASSERT_TRUE(elmsim::parseFault(c.fault, rule, &why)) << why;
    o.faults.push_back(rule);
    Rig rig(o);
    ASSERT_TRUE(rig.started) << rig.error;
    if (*c.file) {
        ASSERT_EQ(rig.ask("ATH1"), Lines({"OK"}));
        rig.ask("0100");  // an ELM327's search, before the request the fault is for
    }
    EXPECT_EQ(rig.ask("0105"), c.first);
    if (!c.later.empty()) {
        EXPECT_EQ(simtest::replyLines(rig.client->readPrompt()), c.later);
    }
    // The next request is answered as always.
    const Lines again = rig.ask("0105");
    EXPECT_EQ(again.size(), *c.file ? 2u : 1u);
    for (const std::string& line : again) EXPECT_EQ(line.find("7F"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EcuFaults,
    testing::Values(
        // The ELM327 keeps listening after the engine's 7F 01 78 and prints its answer before the prompt.
        Case{"Elm327KLinePending",
             "kline-two-ecus.ini",
             "",
             "pending,cmd=0105,count=1,ecu=10,delay=20",
             {"48 6B 18 41 05 78 89", "48 6B 10 7F 01 78 BB", "48 6B 10 41 05 7B 84"},
             {}},
        Case{"Elm327CanPending",
             "can-transmission-first.ini",
             "",
             "pending,cmd=0105,count=1,delay=20",
             {"7E9 03 41 05 78", "7E8 03 7F 01 78", "7E8 03 41 05 7B"},
             {}},
        // The ELM323 ends its wait with its prompt; the answer follows with a prompt of its own.
        Case{"Elm323Pending",
             "kline-two-ecus.ini",
             "[chip]\nfamily = elm323\n",
             "pending,cmd=0105,count=1,ecu=10,delay=20",
             {"48 6B 18 41 05 78 89", "48 6B 10 7F 01 78 BB"},
             {"48 6B 10 41 05 7B 84"}},
        Case{"Elm323PendingOnly", "", "", "pending-only,cmd=0105,count=1", {"7F 01 78"}, {}},
        Case{"Elm327CanPendingOnly",
             "can-transmission-first.ini",
             "",
             "pending-only,cmd=0105,count=1",
             {"7E9 03 41 05 78", "7E8 03 7F 01 78"},
             {}},
        Case{"TheTransmissionPending",
             "can-transmission-first.ini",
             "",
             "pending,cmd=0105,count=1,ecu=18,delay=20",
             {"7E9 03 7F 01 78", "7E8 03 41 05 7B", "7E9 03 41 05 78"},
             {}},
        Case{"KLineBadCheck",
             "kline-two-ecus.ini",
             "",
             "bad-check,cmd=0105,count=1",
             {"48 6B 18 41 05 78 89", "48 6B 10 41 05 7B 85"},
             {}},
        Case{"KLineCutLine",
             "kline-two-ecus.ini",
             "",
             "cut-line,cmd=0105,count=1",
             {"48 6B 18 41 05 78 89", "48 6B 10 41 05 7B"},
             {}},
        Case{"CanCutLine",
             "can-transmission-first.ini",
             "",
             "cut-line,cmd=0105,count=1",
             {"7E9 03 41 05 78", "7E8 03 41 05"},
             {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EcuFaults, FromTheCommandLineSpelling) {
    elmsim::FaultRule r;
    std::string why;
    ASSERT_TRUE(elmsim::parseFault("pending,cmd=03,ecu=18", r, &why)) << why;
    EXPECT_EQ(r.kind, elmsim::FaultKind::Pending);
    EXPECT_EQ(r.ecu, 0x18);
    EXPECT_EQ(r.delayMs, 1000) << "well after ST, well within P2*";
    ASSERT_TRUE(elmsim::parseFault("pending,delay=300", r, &why)) << why;
    EXPECT_EQ(r.ecu, 0x10) << "the engine unless told";
    EXPECT_EQ(r.delayMs, 300);
    ASSERT_TRUE(elmsim::parseFault("bad-check,ecu=7E", r, &why)) << why;
    EXPECT_EQ(r.kind, elmsim::FaultKind::BadCheck);
    EXPECT_FALSE(elmsim::parseFault("cut-line,ecu=7E8", r, &why));
    EXPECT_FALSE(elmsim::parseFault("pending-only,ecu=", r, &why));
}

}  // namespace
