// A serial-port client made of plain POSIX calls, so the simulator is tested without the
// program's own link layer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Simulator.h"

namespace simtest {

class PtyClient {
  public:
    explicit PtyClient(const std::string& path);
    ~PtyClient();
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void send(std::string_view bytes);
    // Everything up to and including the first '>', or what came before the time-out.
    std::string readPrompt(int timeoutMs = 10000);
    std::string command(std::string_view cmd, int timeoutMs = 10000);
    // Sizes of the reads that made up the last readPrompt().
    const std::vector<std::size_t>& reads() const { return reads_; }
    // True once the other side has gone (read gives end of file or EIO).
    bool waitHangup(int timeoutMs = 10000);
    void close();

  private:
    int fd_ = -1;
    std::vector<std::size_t> reads_;
};

// The reply lines without line ends, blank lines and the prompt.
std::vector<std::string> replyLines(const std::string& reply);
// "41 00 BE 1F" -> bytes; empty on anything that is not hex pairs.
std::vector<unsigned> hexBytes(const std::string& line);

// A started simulator (fast unless told otherwise) and a client with echo and line feeds off.
// Fast, with the drive cycle held at 300 s (warm, 50 km/h), on the default car plus scenarioText.
elmsim::Options fastOptions(std::string scenarioText = {});

struct Rig {
    explicit Rig(elmsim::Options options = simtest::fastOptions());
    static elmsim::Options fastOptions(std::string scenarioText = {}) {
        return simtest::fastOptions(std::move(scenarioText));
    }
    std::vector<std::string> ask(std::string_view cmd) { return replyLines(client->command(cmd)); }

    elmsim::Simulator sim;
    bool started = false;
    std::string error;
    std::unique_ptr<PtyClient> client;
};

// One step of a session: a command and the reply lines it must get.
struct Step {
    const char* command;
    std::vector<std::string> lines;
};

// The steps in order on one rig, the settings carrying from step to step as on the chip.
inline void runSession(Rig& rig, const std::vector<Step>& steps, const std::string& context = {}) {
    for (const Step& s : steps) EXPECT_EQ(rig.ask(s.command), s.lines) << context << " after " << s.command;
}

}  // namespace simtest
