// Faults the simulated device can show: a rule says which fault hits which requests, how often and
// how many times; a plan holds the rules and decides for each request.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace elmsim {

enum class FaultKind {
    Silence,      // the chip drops the command: no reply, no prompt
    NoPrompt,     // the reply comes, the prompt does not
    Garbage,      // line noise instead of the reply, then the prompt
    Truncate,     // the reply stops part way, no prompt
    Split,        // the reply in small chunks with pauses between them
    Unknown,      // the chip misreads the command and answers "?"
    Disappear,    // the device is unplugged: the pty goes away
    Late,         // the reply comes, but only after a delay longer than a client waits
    StatusFirst,  // a status word of the chip ("SEARCHING...") on a line of its own before the reply
    Status,       // a status word of the chip ("UNABLE TO CONNECT") instead of the reply
    Short,        // the reply's first line cut short ("41 0C 1A" for "41 0C 1A F8"), the rest as sent
    // One ECU's faults (`ecu`, its address), the other ECUs' answers as sent:
    Pending,      // it answers "7F SID 78" (response pending) first, its answer `delay` ms later
    PendingOnly,  // it answers "7F SID 78" and then nothing
    BadCheck,     // its line with a wrong check byte (K-line, J1850 with headers; on CAN as CutLine)
    CutLine,      // its line a byte short (with headers its length or check byte no longer fits)
    LeaveOut,     // it leaves PID `pid` out of its service $01 answer (none given: it does not answer)
    Reset,        // the chip resets itself in place of the reply: "LV RESET" (or nothing), its ID, defaults
};

struct FaultRule {
    FaultKind kind = FaultKind::Silence;
    std::string command;  // normalised request ("0100", "ATI"); "" any; a trailing '*' matches a prefix
    int count = 0;        // the next N matching requests; 0: no limit
    double chance = 1.0;  // probability for each matching request
    int chunk = 4;        // Split: bytes a chunk
    int gapMs = 100;      // Split: pause between chunks
    int bytes = -1;       // Garbage: noise bytes (-1: 12); Truncate: bytes kept (-1: half the reply);
                          // Short: characters of the first line kept (-1: all but its last byte)
    int delayMs = 6000;   // Late: extra time before the reply
    std::string word = "SEARCHING...";  // StatusFirst, Status: the chip's text; Reset: the line before
                                        // the ID ("LV RESET" unless given; "none": the ID alone)
    int ecu = 0x10;  // Pending, PendingOnly, BadCheck, CutLine, LeaveOut: the ECU's address
    int pid = -1;    // LeaveOut: the PID left out; -1: the whole answer
    int after = 0;   // the first N matching requests go by untouched
    bool operator==(const FaultRule&) const = default;
};

// "silence", "split,cmd=01*,chance=0.2,chunk=3,gap=150", "truncate,cmd=0902,count=1,bytes=10",
// "late,cmd=0100,delay=700", "status,word=UNABLE TO CONNECT", "short,cmd=010C*,count=1",
// "pending,cmd=01*,ecu=10,delay=800", "pending-only,ecu=10", "bad-check,cmd=0105,ecu=10",
// "reset,cmd=01*,after=20,count=1", "leave-out,cmd=01*,ecu=18,pid=0D,count=1".
bool isEcuFault(FaultKind kind);
bool parseFault(std::string_view config, FaultRule& rule, std::string* error);
std::string faultName(FaultKind kind);
std::string normaliseCommand(std::string_view text);  // upper case, blanks removed

class FaultPlan {
  public:
    explicit FaultPlan(std::uint32_t seed = 1) : rng_(seed) {}
    void add(FaultRule rule);
    void clear();
    // The fault for this request, if any; a rule with a count uses one of its turns.
    std::optional<FaultRule> pick(std::string_view command);

  private:
    std::vector<FaultRule> rules_;
    std::mt19937 rng_;
};

}  // namespace elmsim
