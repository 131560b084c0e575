// Pacing: a reply takes the time its bytes need on the line at the set baud rate, never less, and
// not much more. The one place where a time is measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "PtyClient.h"

using simtest::PtyClient;

namespace {

TEST(Timing, PacedAtTheBaudRate) {
    const int baud = 2400;
    elmsim::Options o;
    o.baud = baud;
    o.ecuDelayMs = 0;
    o.driveTime = 100;
    elmsim::Simulator sim(o);
    ASSERT_TRUE(sim.start());
    PtyClient client(sim.slavePath());
    client.command("ATE0");
    client.command("ATST01");  // 4 ms of listening for more ECUs
    const std::string request = "0904\r";
    const std::string reply = client.command("0904");
    ASSERT_EQ(simtest::replyLines(reply).size(), 8u) << reply;

    // The request comes in over the line too; then the eight messages and the prompt go out.
    const double lineSeconds = static_cast<double>(request.size() + reply.size()) * 10.0 / baud + 0.004;
    double best = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto t0 = std::chrono::steady_clock::now();
        std::string again = client.command("0904");
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        ASSERT_EQ(again, reply);
        EXPECT_GE(took.count(), 0.9 * lineSeconds) << "faster than the line allows";
        best = std::min(best, took.count());
    }
    // A loaded machine only makes it slower, so the best of three is held to the 10 %.
    EXPECT_LE(best, 1.1 * lineSeconds) << "line time " << lineSeconds << " s";
}

}  // namespace

// With time stamps on, every traced request and reply starts with its time, a reply's no earlier
// than its request's, so a run's timing can be read from the log.
TEST(Timing, TraceStampsRequestsAndReplies) {
    std::mutex lock;
    std::vector<std::string> traced;
    elmsim::Options o = simtest::fastOptions();
    o.traceTimes = true;
    o.trace = [&](std::string_view line) {
        std::lock_guard guard(lock);
        traced.emplace_back(line);
    };
    elmsim::Simulator sim(o);
    ASSERT_TRUE(sim.start());
    PtyClient client(sim.slavePath());
    client.command("0100");
    std::lock_guard guard(lock);
    ASSERT_EQ(traced.size(), 2u);
    double request = 0;
    double reply = 0;
    char kind[2] = {};
    ASSERT_EQ(std::sscanf(traced[0].c_str(), "%lf %1s", &request, kind), 2) << traced[0];
    EXPECT_EQ(traced[0].substr(traced[0].find('>')), "> 0100");
    ASSERT_EQ(std::sscanf(traced[1].c_str(), "%lf %1s", &reply, kind), 2) << traced[1];
    EXPECT_EQ(kind[0], '<');
    EXPECT_GE(reply, request);
}
