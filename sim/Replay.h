// --replay: the chip of a recorded conversation. Each request gets the reply recorded for it, in
// the recorded order per request (the last one again when they run out), chunk by chunk with the
// recorded pauses. An OBD request the recording never saw gets kNotRecordedWord, an AT command
// what the recorded chip said to one it did not know, or "?" when it has no such reply.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/Recording.h"

namespace elmsim {

// The replay's answer to an OBD request its file does not hold, in place of the chip's words: no
// ELM chip prints it, so a program can tell "not in the recording" from "NO DATA" (the car has no
// answer). docs/capture.md gives it to the program's side.
inline constexpr const char* kNotRecordedWord = "NOT RECORDED";

class Replayer {
  public:
    Replayer(std::shared_ptr<const Recording> recording, bool fast);

    // One byte from the client; true when it ended a command line, which is then in command. The
    // recorded replies hold the chip's echo, so nothing is echoed here.
    bool receive(char c, std::string& command);
    Output answer(const std::string& command);

    // The requests the recording had no reply for, each with how often it came, in the order
    // they first came.
    std::vector<std::pair<std::string, int>> unrecorded() const;
    // "requests not in the capture: 0105 (x3), ATH1"; "" when every request was recorded.
    std::string summary() const;

  private:
    Output unknown(const std::string& command) const;

    std::shared_ptr<const Recording> recording_;
    bool fast_ = false;
    std::string line_;
    std::map<std::string, std::size_t> next_;
    std::vector<std::pair<std::string, int>> missing_;
    // How the chip was set when it last answered: echo, and CR LF line ends.
    bool echo_ = false;
    bool linefeeds_ = false;
};

}  // namespace elmsim
