// The chip itself, an ELM323 or an ELM327: the command line editor, the AT commands, and the OBD
// path that turns a hex request into messages to the car and formats the answers (K-line lines, or
// CAN frames on an ELM327), with the chip's own timing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/Scenario.h"
#include "sim/Vehicle.h"

namespace elmsim {

// Bytes the chip sends after a pause of delayMs (counted from the end of what went before).
// A segment with atMs set leaves no earlier than atMs after the command was taken, as bytes the chip
// prints once the bus has brought them, however long the line took with what went before.
struct Segment {
    int delayMs = 0;
    std::string bytes;
    int atMs = -1;
    bool operator==(const Segment&) const = default;
};
using Output = std::vector<Segment>;

struct ChipTiming {
    bool fast = false;    // no waits at all
    int ecuDelayMs = -1;  // the ECU's answer time before each message; -1: 30 ms (P2) on K-line, 5 ms on CAN
    int baud = 9600;      // the serial line, for the time the chip's output takes
};

class Chip {
  public:
    Chip(ChipConfig config, Vehicle& vehicle, ChipTiming timing);

    // What one received byte does: its echo, and when it ends a line the command to carry out
    // ("" for a bare CR with nothing to repeat). `stopped` is output that ends a monitor run.
    struct Input {
        std::string echo;
        bool lineDone = false;
        std::string command;
        Output stopped;
    };
    Input receive(char c);

    // Carries out a whole command; `now` is steady time in seconds, `driveTime` the car's clock.
    Output execute(const std::string& command, double driveTime, double now);

    // A fault of one ECU (FaultKind Pending, PendingOnly, BadCheck, CutLine, LeaveOut) for the next command
    // only; the Simulator sets it before execute and clears it after.
    void setEcuFault(std::optional<FaultRule> fault) { ecuFault_ = std::move(fault); }

    Output powerUp();
    Output question() const;  // the answer to a command the chip did not take

    bool echo() const { return echo_; }
    bool linefeeds() const { return linefeeds_; }
    bool headers() const { return headers_; }
    int timeoutMs() const;

  private:
    enum class Init { Auto, Slow, Fast };

    void defaults();
    std::string eol() const { return linefeeds_ ? "\r\n" : "\r"; }
    Output lines(const std::vector<std::string>& text) const;
    Output at(const std::string& rest);
    Output at327(const std::string& rest);
    Output obd(const std::string& hex, double driveTime, double now);
    Output obd327(const Bytes& req, int expected, double driveTime, double now);
    Output klineAnswers(Output out, std::vector<EcuMessage> msgs, int expected, double now);
    std::string format(const EcuMessage& m) const;
    std::string hexList(const Bytes& bytes) const;
    std::string canFrames(const EcuMessage& m) const;
    // Whether a CAN answer passes the receive filter and answers the request's identifier.
    bool canHeard(const EcuMessage& m) const;
    Output canAnswers(Output out, std::vector<EcuMessage> msgs, int expected, int startMs);
    bool elm327() const { return config_.family == ChipFamily::Elm327; }
    bool countDigitTaken() const;
    int wait(int ms) const { return timing_.fast ? 0 : ms; }
    int ecuDelay() const;
    // The wait for an answer (and for one more after it): ST, or on an ELM327 with adaptive timing
    // what the answer times seen lately suggest, never more than ST.
    int answerWaitMs() const;
    void learnAnswerTime(int longestGapMs);
    // K-line: the time until the bus allows the next request (P3 after the last ECU message).
    int p3WaitMs(double now) const;
    void noteLastMessage(double now, const Output& out);

    // The ECU fault of this command: the pending ECU's message becomes "7F SID 78", and its answer
    // (returned here, every message of it; none for PendingOnly) goes out late; a garbled ECU's line is
    // spoiled.
    std::vector<EcuMessage> pendingFault(std::vector<EcuMessage>& msgs, const Bytes& req) const;
    // The ECU of a LeaveOut fault without its answer, or with its answer to the request less that PID.
    void leaveOut(std::vector<EcuMessage>& msgs, const Bytes& req, double driveTime) const;
    Output withLateAnswer(Output out, const std::vector<EcuMessage>& late, int pendingAtMs) const;
    bool garbled(std::uint8_t address) const;

    std::optional<FaultRule> ecuFault_;
    ChipConfig config_;
    Vehicle& vehicle_;
    ChipTiming timing_;
    std::string line_;
    std::string last_;
    bool echo_ = true;
    bool linefeeds_ = true;
    bool headers_ = false;
    bool packed_ = false;
    bool monitoring_ = false;
    int timeout_ = 0x32;    // ST, 4 ms units
    int keepAlive_ = 0x7D;  // SW, 20 ms units; 0: none
    Init init_ = Init::Auto;
    bool busUp_ = false;
    double lastTraffic_ = 0;
    // ELM327 only: the protocol asked for (0: search, as ATSP0), whether a search follows when it
    // fails (ATSPAh), the protocol found (0: none yet), and the blanks between bytes (ATS0/ATS1).
    int protocolSetting_ = 0;
    bool searchOnFailure_ = false;
    int active_ = 0;
    bool spaces_ = true;
    // Adaptive timing (ATAT0/1/2) and the longest answer gaps of the last few requests that had answers.
    int adaptive_ = 1;
    std::vector<int> answerGaps_;
    // ELM327 on CAN: the receive filter (ATCRA; 0: the default, every OBD answer) and the request's
    // identifier (ATSH; 0: the default functional one, 7DF or 18 DB 33 F1).
    std::uint32_t receiveAddress_ = 0;
    std::uint32_t requestHeader_ = 0;
    // A clone whose first search after a reset fails (firstSearchFails) has failed it since.
    bool searchFailed_ = false;
    // Steady time (s) at which the last ECU message of a K-line answer ended.
    double lastMessageAt_ = -1;
};

}  // namespace elmsim
