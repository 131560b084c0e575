// Faults on request: what each one does to a reply, which requests it hits, how often, and the
// device that goes away.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "PtyClient.h"

using elmsim::FaultKind;
using elmsim::FaultRule;
using simtest::Rig;

namespace {

// Compared byte for byte, line ends included. The rig has turned line feeds off, so a bare \r ends
// the line, a second one makes the blank line, and the prompt follows.
const std::string kBitmap = "41 00 BF FF F9 90\r\r>";
const std::string kId = "ELM323 v1.1\r\r>";

// Hits one request unless told otherwise; a count of 0 never runs out. The settings of the single
// kinds, such as delay or chunk size, stay at their defaults until the test sets them.
FaultRule rule(FaultKind kind, std::string cmd = "0100", int count = 1) {
    FaultRule r;
    r.kind = kind;
    r.command = std::move(cmd);
    r.count = count;
    return r;
}

// What the client reads for "0100" with the fault, followed by "ATI" (which shows what the chip
// does after the fault without having to wait for nothing to happen).
struct Case {
    const char* name;
    FaultKind kind;
    // Everything the client gets for the faulty request. For the kinds that hold back the prompt
    // it is only the part that comes before the reply to ATI.
    std::string expected;
};

// gtest reports the parameterised cases under Kinds/Faults, so they stay apart from the plain
// tests that use the name Faults.
class Faults : public testing::TestWithParam<Case> {};

TEST_P(Faults, ReplyToFaultyThenToNextRequest) {
    const Case& c = GetParam();
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    rig.sim.injectFault(rule(c.kind));
    rig.client->send("0100\r");
    // These three kinds send no prompt, so readPrompt() would sit out its whole time-out. The test
    // sends ATI instead and reads up to that prompt, which returns both replies in one string: for
    // Truncate, "41 00 BF F" directly followed by "ELM323 v1.1".
    if (c.kind != FaultKind::Silence && c.kind != FaultKind::NoPrompt && c.kind != FaultKind::Truncate) {
        EXPECT_EQ(rig.client->readPrompt(), c.expected);
        EXPECT_EQ(rig.client->command("0100"), kBitmap) << "a count of 1 hits one request only";
        return;
    }
    // Without a prompt the next command is the only way on, as for the program's exchange.
    EXPECT_EQ(rig.client->command("ATI"), c.expected + kId);
}

// Short and Truncate differ in where they cut: Short drops the last byte but still ends with the
// prompt, while Truncate stops after ten characters, in the middle of a byte, and sends no prompt.
// The last argument names each case after its fault in the test report.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Faults,
    testing::Values(Case{"Silence", FaultKind::Silence, ""},
                    Case{"NoPrompt", FaultKind::NoPrompt, "41 00 BF FF F9 90\r\r"},
                    Case{"Truncate", FaultKind::Truncate, "41 00 BF F"},
                    Case{"Unknown", FaultKind::Unknown, "?\r\r>"}, Case{"Split", FaultKind::Split, kBitmap},
                    Case{"StatusFirst", FaultKind::StatusFirst, "SEARCHING...\r" + kBitmap},
                    Case{"Status", FaultKind::Status, "SEARCHING...\r\r>"},
                    Case{"Short", FaultKind::Short, "41 00 BF FF F9\r\r>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Faults, StatusWordsAreTheChipsOwnText) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    // StatusFirst puts the word on a line in front of the real reply, Status sends it in place of
    // the reply. Each rule is used up by one request, so the second does not meet the first, and
    // the last 0100 is answered normally.
    FaultRule first = rule(FaultKind::StatusFirst);
    first.word = "BUS INIT: ...OK";
    rig.sim.injectFault(first);
    EXPECT_EQ(rig.client->command("0100"), "BUS INIT: ...OK\r" + kBitmap);
    FaultRule instead = rule(FaultKind::Status);
    instead.word = "UNABLE TO CONNECT";
    rig.sim.injectFault(instead);
    EXPECT_EQ(rig.client->command("0100"), "UNABLE TO CONNECT\r\r>");
    EXPECT_EQ(rig.client->command("0100"), kBitmap);
}

TEST(Faults, LateReplyComesWholeAfterItsDelay) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    FaultRule r = rule(FaultKind::Late);
    r.delayMs = 80;
    rig.sim.injectFault(r);
    // The clock is read before the command goes out, so the measured time includes the whole
    // delay. Only a lower bound is checked, because a busy machine can make the reply later but
    // not earlier.
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.client->command("0100"), kBitmap);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(80));
}

TEST(Faults, GarbageIsNoiseThenThePrompt) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    FaultRule r = rule(FaultKind::Garbage);
    r.bytes = 40;
    rig.sim.injectFault(r);
    std::string got = rig.client->command("0100");
    // This has to stop the test on failure, since substr(40) throws on a shorter string.
    ASSERT_EQ(got.size(), 40u + 2u);
    EXPECT_EQ(got.substr(40), "\r>");
    // The noise itself must hold no prompt character, or a client would take the reply as finished
    // too early.
    EXPECT_EQ(got.find('>'), 41u);
    EXPECT_EQ(rig.client->command("0100"), kBitmap);
}

TEST(Faults, SplitComesInChunksWithPauses) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    FaultRule r = rule(FaultKind::Split, "0902");
    r.chunk = 5;
    r.gapMs = 40;
    rig.sim.injectFault(r);
    auto t0 = std::chrono::steady_clock::now();
    std::string got = rig.client->command("0902");
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(simtest::replyLines(got).size(), 5u);
    // A busy client may take several chunks in one read, so only what the pauses force is checked.
    EXPECT_GT(rig.client->reads().size(), 1u);
    // Rounds up, as the last chunk may be shorter. A reply of 107 bytes, for example, makes (107 +
    // 4) / 5 = 22 chunks with 21 pauses between them, so at least 0.84 s.
    const auto chunks = (got.size() + 4) / 5;
    EXPECT_GE(took.count(), 0.040 * static_cast<double>(chunks - 1)) << "a pause between every two chunks";
}

TEST(Faults, UnknownAndSilenceDoNotCarryOutTheCommand) {
    for (FaultKind kind : {FaultKind::Unknown, FaultKind::Silence}) {
        Rig rig;
        ASSERT_TRUE(rig.started) << rig.error;
        rig.sim.injectFault(rule(kind, "04"));
        rig.client->send("04\r");
        // Silence gives no prompt for 04, so ATI supplies one. Whichever of the two prompts ends
        // the read, 04 has been dealt with by then and the car's state can be checked. All four
        // stored codes must still be there, as 04 would have cleared them.
        rig.client->command("ATI");
        EXPECT_EQ(rig.sim.carState().ecus[0].storedCodes.size(), 4u);
    }
}

TEST(Faults, MatchByCommandPrefixAndCount) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    // The ATI that follows must not use up a turn, otherwise only one of the next two requests
    // would get the question mark.
    rig.sim.injectFault(rule(FaultKind::Unknown, "01*", 2));
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"ELM323 v1.1"}) << "AT commands do not match 01*";
    EXPECT_EQ(rig.ask("01 0c"), std::vector<std::string>{"?"}) << "requests match in their normal form";
    EXPECT_EQ(rig.ask("0100"), std::vector<std::string>{"?"});
    EXPECT_EQ(rig.ask("0100"), std::vector<std::string>{"41 00 BF FF F9 90"}) << "two turns used up";
    // A count of 0 has no last turn, so the rule goes on hitting until clearFaults() removes it.
    rig.sim.injectFault(rule(FaultKind::Unknown, "", 0));
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"?"});
    EXPECT_EQ(rig.ask("03"), std::vector<std::string>{"?"});
    rig.sim.clearFaults();
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"ELM323 v1.1"});
}

TEST(Faults, ChanceHitsSomeRequestsAndTheSameOnesForTheSameSeed) {
    // Each call builds a new rig, so the random sequence starts again from the seed. The rule is
    // there from the start but names ATI, so the rig's own ATE0 and ATL0 are not hit by it.
    auto pattern = [](std::uint32_t seed) {
        elmsim::Options o = Rig::fastOptions();
        o.seed = seed;
        FaultRule r = rule(FaultKind::Unknown, "ATI", 0);
        r.chance = 0.3;
        o.faults.push_back(r);
        Rig rig(o);
        EXPECT_TRUE(rig.started) << rig.error;
        std::string hits;
        for (int i = 0; i < 100; ++i) hits += rig.ask("ATI") == std::vector<std::string>{"?"} ? 'x' : '.';
        return hits;
    };
    std::string a = pattern(5);
    auto n = std::count(a.begin(), a.end(), 'x');
    // About 30 hits are expected from 100 requests at 0.3. The wide bounds catch a chance that is
    // ignored or taken the wrong way round without depending on the exact generator.
    EXPECT_GT(n, 10);
    EXPECT_LT(n, 55);
    EXPECT_EQ(pattern(5), a);
}

TEST(Faults, FaultsFromTheCommandLineSpelling) {
    struct Case {
        const char* config;
        bool ok;
        FaultKind kind;
        const char* command;
        int count;
    };
    // A count that is not given becomes 0, so the fault goes on without limit, unlike rule() above
    // with its default of 1. Commands come out in normal form: "09 02" as 0902 and "atz" as ATZ.
    // In the rejected rows the last three columns only fill the space and are not compared.
    const Case cases[] = {
        {"silence", true, FaultKind::Silence, "", 0},
        {"split,cmd=09 02,count=3,chunk=2,gap=10", true, FaultKind::Split, "0902", 3},
        {"truncate,cmd=01*,chance=0.5", true, FaultKind::Truncate, "01*", 0},
        {"disappear,count=1", true, FaultKind::Disappear, "", 1},
        {"no-prompt,cmd=atz", true, FaultKind::NoPrompt, "ATZ", 0},
        {"late,cmd=0100,delay=700", true, FaultKind::Late, "0100", 0},
        {"status,word=BUS INIT: ...ERROR,count=2", true, FaultKind::Status, "", 2},
        {"short,cmd=010C*,count=1,bytes=8", true, FaultKind::Short, "010C*", 1},
        {"status-first,word=", false, FaultKind::Silence, "", 0},
        {"slow", false, FaultKind::Silence, "", 0},
        {"garbage,chance=2", false, FaultKind::Silence, "", 0},
        {"garbage,count", false, FaultKind::Silence, "", 0},
        {"garbage,colour=red", false, FaultKind::Silence, "", 0},
        {"", false, FaultKind::Silence, "", 0},
    };
    for (const Case& c : cases) {
        FaultRule r;
        std::string why;
        ASSERT_EQ(elmsim::parseFault(c.config, r, &why), c.ok) << c.config << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(r.kind, c.kind) << c.config;
        EXPECT_EQ(r.command, c.command) << c.config;
        EXPECT_EQ(r.count, c.count) << c.config;
    }
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target has gone still counts as existing.
    // With stat, a link left behind would pass for a removed one.
    return ::lstat(path.c_str(), &st) == 0;
}

// The kernel hangs up the client before it removes the pty's node, so the node
// may still be there for a moment after the hang-up was seen.
bool goneWithin(const std::string& path, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (exists(path)) {
        // The deadline is checked only after the path was found, so even a limit of zero gets one
        // look.
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(Faults, DisappearUnplugsTheDevice) {
    elmsim::Options o = Rig::fastOptions();
    // The process id keeps test runs at the same time from sharing a link.
    o.linkPath = testing::TempDir() + "elm-disappear-" + std::to_string(::getpid());
    Rig rig(o);
    ASSERT_TRUE(rig.started) << rig.error;
    const std::string path = rig.sim.slavePath();
    rig.sim.injectFault(rule(FaultKind::Disappear, "0100"));
    rig.client->send("0100\r");
    EXPECT_TRUE(rig.client->waitHangup());
    EXPECT_TRUE(rig.sim.gone());
    // The link must be gone by the time the hang-up is seen, so it gets no grace period, unlike
    // the node below.
    EXPECT_FALSE(exists(o.linkPath));
    EXPECT_TRUE(goneWithin(path, std::chrono::seconds(5)));
}

TEST(Faults, DisappearAfterNRequests) {
    elmsim::Options o = Rig::fastOptions();
    // Counts every request from the start: ATE0, ATL0, ATI and 0100 make four, so the device goes
    // after the bitmap has been sent.
    o.disappearAfter = 4;  // two of them are the rig's ATE0 and ATL0
    Rig rig(o);
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"ELM323 v1.1"});
    EXPECT_EQ(rig.ask("0100"), std::vector<std::string>{"41 00 BF FF F9 90"})
        << "the last request is answered";
    EXPECT_TRUE(rig.client->waitHangup());
    EXPECT_TRUE(rig.sim.gone());
    EXPECT_EQ(rig.sim.requestCount(), 4u);
}

// A chip that resets itself: the command is lost, the power-up text comes in its place (after "LV
// RESET" unless the rule says none), and the chip is back at its defaults, echo and line feeds on.
TEST(Faults, ResetComesAfterItsRequestsAndLeavesTheChipAtItsDefaults) {
    struct Case {
        const char* config;
        std::string reply;
    };
    const Case cases[] = {
        {"reset,cmd=010C,after=1,count=1", "LV RESET\r\n\r\nELM323 v1.1\r\n\r\n>"},
        {"reset,cmd=010C,after=1,count=1,word=none", "\r\nELM323 v1.1\r\n\r\n>"},
    };
    for (const Case& c : cases) {
        FaultRule r;
        std::string why;
        ASSERT_TRUE(elmsim::parseFault(c.config, r, &why)) << why;
        EXPECT_EQ(r.after, 1) << c.config;
        Rig rig;
        ASSERT_TRUE(rig.started) << rig.error;
        rig.sim.injectFault(r);
        EXPECT_EQ(rig.ask("0100"), std::vector<std::string>{"41 00 BF FF F9 90"}) << "only 010C matches";
        EXPECT_EQ(simtest::replyLines(rig.client->command("010C")).size(), 1u) << "the first one goes by";
        EXPECT_EQ(rig.client->command("010C"), c.reply) << c.config;
        EXPECT_EQ(rig.client->command("0100"), "0100\r\n41 00 BF FF F9 90\r\n\r\n>") << "echo is on again";
        EXPECT_EQ(rig.client->command("ATE0"), "ATE0\r\nOK\r\n\r\n>");
        EXPECT_EQ(rig.ask("010C").size(), 1u) << "one reset only";
    }
}

}  // namespace
