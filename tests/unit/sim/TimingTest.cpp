// Pacing: a reply takes the time its bytes need on the line at the set baud rate, never less, and
// not much more. The one place where a time is measured.
#include <gtest/gtest.h>

#include <chrono>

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
