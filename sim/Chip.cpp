#include "sim/Chip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace elmsim {
namespace {

constexpr int kDefaultTimeout = 0x32;
constexpr int kDefaultKeepAlive = 0x7D;
// Without keep-alive messages the ECUs drop the session after this much silence.
constexpr double kSessionIdleS = 5.0;
// Longer than any command the chip takes (seven data bytes are 14 digits, and a count digit).
constexpr std::size_t kLineLimit = 32;
// The K-line's least time between the end of the ECUs' answers and the next request (ISO 9141-2 P3).
constexpr double kP3Ms = 55;
// The answer times an ELM327's adaptive timing remembers, one for each of the last requests answered.
constexpr std::size_t kAnswerGapsKept = 4;
// On CAN the frames after the first of a long message come this far apart.
constexpr int kConsecutiveFrameMs = 1;

// The CAN bit rate of an ELM327 protocol number in kbit/s (the user protocols at their defaults);
// 0 for the protocols that are not CAN.
int canKbps(int protocol) {
    switch (protocol) {
        case 6:
        case 7:
            return 500;
        case 8:
        case 9:
        case 10:
            return 250;
        case 11:
            return 125;
        case 12:
            return 50;
        default:
            return 0;
    }
}

bool isHex(const std::string& s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

int hexByte(const std::string& s, std::size_t at) {
    return std::stoi(s.substr(at, 2), nullptr, 16);
}

// A CAN frame: its protocol control bytes, then its data, in a vector made at
// its full size. GCC 12 at -O3 takes an insert into a vector of one byte for a
// copy past its end (a false -Warray-bounds).
Bytes framed(std::initializer_list<std::uint8_t> control, const Bytes& data) {
    Bytes frame(control.size() + data.size());
    std::copy(data.begin(), data.end(), std::copy(control.begin(), control.end(), frame.begin()));
    return frame;
}

}  // namespace

Chip::Chip(ChipConfig config, Vehicle& vehicle, ChipTiming timing)
    : config_(std::move(config)), vehicle_(vehicle), timing_(timing) {
    defaults();
}

void Chip::defaults() {
    echo_ = true;
    spaces_ = true;
    active_ = 0;
    linefeeds_ = config_.linefeeds;
    headers_ = false;
    packed_ = false;
    monitoring_ = false;
    timeout_ = kDefaultTimeout;
    keepAlive_ = kDefaultKeepAlive;
    init_ = Init::Auto;
    adaptive_ = 1;
    answerGaps_.clear();
    receiveAddress_ = 0;
    requestHeader_ = 0;
}

int Chip::timeoutMs() const {
    return timeout_ * 4;
}

int Chip::ecuDelay() const {
    if (timing_.ecuDelayMs >= 0)
        return timing_.ecuDelayMs;
    return vehicle_.can() ? 5 : 30;
}

// Adaptive timing learns from the gaps before each answer (after the request, or after the answer
// before it): AT1 waits the longest of the last few and half as much again plus 8 ms, AT2 a quarter
// plus 4 ms. ST stays the upper bound; until an answer has been timed the chip waits ST.
int Chip::answerWaitMs() const {
    const int st = timeoutMs();
    if (!elm327() || adaptive_ == 0 || !config_.adaptiveTiming || answerGaps_.empty())
        return st;
    const int longest = *std::max_element(answerGaps_.begin(), answerGaps_.end());
    const int learnt = adaptive_ == 1 ? longest + longest / 2 + 8 : longest + longest / 4 + 4;
    return std::min(st, learnt);
}

void Chip::learnAnswerTime(int longestGapMs) {
    answerGaps_.push_back(longestGapMs);
    if (answerGaps_.size() > kAnswerGapsKept)
        answerGaps_.erase(answerGaps_.begin());
}

int Chip::p3WaitMs(double now) const {
    if (lastMessageAt_ < 0)
        return 0;
    const double sinceMs = (now - lastMessageAt_) * 1000;
    return sinceMs >= kP3Ms ? 0 : wait(static_cast<int>(std::ceil(kP3Ms - sinceMs)));
}

// Where the last ECU message of an answer ends on the clock `now` runs on: its pauses and the bytes
// the chip prints before it, at ten bits a byte.
void Chip::noteLastMessage(double now, const Output& out) {
    double ms = 0;
    for (const Segment& seg : out)
        ms += seg.delayMs + (timing_.fast ? 0.0 : seg.bytes.size() * 10000.0 / std::max(1, timing_.baud));
    lastMessageAt_ = now + ms / 1000;
}

// The count digit came with v1.3; what the identity claims decides, unless the scenario says the
// chip does not keep its word.
bool Chip::countDigitTaken() const {
    if (!elm327() || !config_.countDigit)
        return false;
    const std::size_t v = config_.id.rfind('v');
    if (v == std::string::npos)
        return false;
    int major = 0;
    int minor = 0;
    if (std::sscanf(config_.id.c_str() + v + 1, "%d.%d", &major, &minor) != 2)
        return false;
    return major > 1 || (major == 1 && minor >= 3);
}

Output Chip::powerUp() {
    defaults();
    busUp_ = false;
    searchFailed_ = false;
    line_.clear();
    last_.clear();
    return {{0, eol() + config_.id + eol() + eol() + ">"}};
}

Output Chip::lines(const std::vector<std::string>& text) const {
    std::string out;
    for (const std::string& l : text) out += l + eol();
    return {{0, out + eol() + ">"}};
}

Output Chip::question() const {
    return lines({"?"});
}

Chip::Input Chip::receive(char c) {
    Input in;
    if (monitoring_) {
        monitoring_ = false;
        in.stopped = {{0, eol() + ">"}};
        return in;
    }
    if (c == '\r') {
        if (echo_)
            in.echo = eol();
        in.lineDone = true;
        std::string cmd = normaliseCommand(line_);
        line_.clear();
        if (cmd.empty())
            cmd = last_;  // a bare CR repeats the last command
        last_ = cmd;
        in.command = cmd;
        return in;
    }
    // LF, NUL and other control characters are not part of any command.
    if (static_cast<unsigned char>(c) < 0x20)
        return in;
    if (echo_)
        in.echo = std::string(1, c);
    // Blanks take no room, as the chip ignores them; past the longest command the line can only
    // be wrong, and a few more characters keep it so without the buffer growing.
    if (c != ' ' && line_.size() < kLineLimit)
        line_ += c;
    return in;
}

Output Chip::execute(const std::string& command, double driveTime, double now) {
    if (command.empty())
        return {{0, ">"}};
    if (command.size() >= 2 && command.compare(0, 2, "AT") == 0)
        return at(command.substr(2));
    return obd(command, driveTime, now);
}

Output Chip::at(const std::string& rest) {
    auto flag = [&](char letter, bool& setting) {
        if (rest.size() == 2 && rest[0] == letter && (rest[1] == '0' || rest[1] == '1')) {
            setting = rest[1] == '1';
            return true;
        }
        return false;
    };
    auto hexArg = [&](const char* name, int& value) {
        if (rest.size() == 4 && rest.compare(0, 2, name) == 0 && isHex(rest.substr(2))) {
            value = hexByte(rest, 2);
            return true;
        }
        return false;
    };

    if (rest == "Z")
        return powerUp();
    if (elm327()) {
        Output more = at327(rest);
        if (!more.empty())
            return more;
    }
    if (rest == "I")
        return lines({config_.id});
    // Clones: one that takes ATE0 and echoes on, one that does not know ATH1.
    if (elm327() && config_.keepsEcho && rest == "E0")
        return lines({"OK"});
    if (elm327() && config_.refusesHeaders && rest == "H1")
        return question();
    if (flag('E', echo_) || flag('L', linefeeds_) || flag('H', headers_))
        return lines({"OK"});
    if (rest == "D") {
        defaults();
        return lines({"OK"});
    }
    int value = 0;
    if (hexArg("ST", value)) {
        timeout_ = value == 0 ? kDefaultTimeout : value;
        return lines({"OK"});
    }
    if (hexArg("SW", value)) {
        keepAlive_ = value;
        return lines({"OK"});
    }
    if (rest == "SI" || rest == "FI") {
        init_ = rest == "SI" ? Init::Slow : Init::Fast;
        return lines({"OK"});
    }
    if (rest == "FD" || rest == "PD") {
        packed_ = rest == "PD";
        return lines({"OK"});
    }
    if (rest == "MA") {
        // The simulated bus carries nothing but the answers to requests, so there is nothing to show
        // until a character stops the monitor.
        monitoring_ = true;
        return {};
    }
    return question();
}

// The ELM327's own commands; nothing when rest is none of them.
Output Chip::at327(const std::string& rest) {
    auto protocolArg = [&](const char* name, bool& automatic, int& number) {
        const std::size_t n = std::char_traits<char>::length(name);
        if (rest.compare(0, n, name) != 0)
            return false;
        std::string arg = rest.substr(n);
        automatic = !arg.empty() && arg[0] == 'A';
        if (automatic)
            arg = arg.substr(1);
        if (arg.size() != 1 || !isHex(arg))
            return false;
        number = std::stoi(arg, nullptr, 16);
        return number <= 12;
    };
    bool automatic = false;
    int number = 0;
    if (protocolArg("SP", automatic, number) || protocolArg("TP", automatic, number)) {
        protocolSetting_ = number;
        searchOnFailure_ = automatic || number == 0;
        active_ = 0;
        busUp_ = false;
        return lines({"OK"});
    }
    if (rest == "DP") {
        const int shown = active_ != 0 ? active_ : protocolSetting_;
        std::string name = shown ? protocolName(shown) : "";
        if (searchOnFailure_ || protocolSetting_ == 0)
            name = name.empty() ? "AUTO" : "AUTO, " + name;
        return lines({name});
    }
    if (rest == "DPN") {
        const int shown = active_ != 0 ? active_ : protocolSetting_;
        char text[4];
        std::snprintf(text, sizeof text, "%s%X", searchOnFailure_ || protocolSetting_ == 0 ? "A" : "", shown);
        return lines({text});
    }
    if (rest == "WS") {
        Output reset = powerUp();
        return reset;
    }
    if (rest == "PC") {
        active_ = 0;
        busUp_ = false;
        return lines({"OK"});
    }
    if (rest == "S0" || rest == "S1") {
        spaces_ = rest == "S1";
        return lines({"OK"});
    }
    if (rest == "AT0" || rest == "AT1" || rest == "AT2") {
        adaptive_ = rest[2] - '0';
        return lines({"OK"});
    }
    if (rest == "RV")
        return lines({"12.6V"});
    // ATCRA hhh (11-bit) or ATCRA hhhhhhhh (29-bit): only answers with that identifier are printed;
    // ATCRA alone: the default filter again. ATSH hhh (11-bit) or ATSH hhhhhh (the last three bytes of
    // a 29-bit identifier, priority 18): the identifier of the requests; an ECU answers a physical one
    // only when it is addressed to it. Modelled on CAN only.
    if (rest.compare(0, 3, "CRA") == 0 && vehicle_.can()) {
        const std::string arg = rest.substr(3);
        const bool can29 = config_.protocol == Protocol::Can29_500;
        if (!arg.empty() && (!isHex(arg) || arg.size() != (can29 ? 8u : 3u)))
            return question();
        receiveAddress_ = arg.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(arg, nullptr, 16));
        return lines({"OK"});
    }
    if (rest.compare(0, 2, "SH") == 0 && vehicle_.can()) {
        const std::string arg = rest.substr(2);
        const bool can29 = config_.protocol == Protocol::Can29_500;
        if (!isHex(arg) || arg.size() != (can29 ? 6u : 3u))
            return question();
        const auto id = static_cast<std::uint32_t>(std::stoul(arg, nullptr, 16));
        const bool functional = can29 ? id == 0xDB33F1u : id == 0x7DFu;
        requestHeader_ = functional ? 0 : (can29 ? 0x18000000u | id : id);
        return lines({"OK"});
    }
    return {};
}

std::string Chip::hexList(const Bytes& bytes) const {
    std::string out;
    for (std::uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!out.empty() && spaces_)
            out += ' ';
        out += hex;
    }
    return out;
}

// One ECU's answer as the ELM327 prints ISO 15765-4 frames. Up to seven bytes fit one frame. A
// longer message comes as a first frame of six bytes and consecutive frames of seven, the last
// padded: without headers the chip prints the byte count and then the frames numbered 0: 1: ...
// (0 to F, then round again); with headers each frame shows its identifier and its PCI bytes.
// An 11-bit identifier shows as three hex digits (7E8), a 29-bit one as four bytes (18 DA F1 10).
std::string Chip::canFrames(const EcuMessage& m) const {
    constexpr std::uint8_t kPadding = 0x55;
    const Bytes& d = m.data;
    std::string header;
    if (config_.protocol == Protocol::Can29_500) {
        header = hexList({static_cast<std::uint8_t>(m.canId >> 24), static_cast<std::uint8_t>(m.canId >> 16),
                          static_cast<std::uint8_t>(m.canId >> 8), static_cast<std::uint8_t>(m.canId)});
    } else {
        char id[8];
        std::snprintf(id, sizeof id, "%03X", m.canId & 0x7FFu);
        header = id;
    }
    header += spaces_ ? " " : "";
    if (d.size() <= 7) {
        // On CAN the controller checks the frame, so a spoilt one shows as a frame cut short: its
        // last byte lost, its PCI byte still counting it.
        Bytes shown = d;
        if (garbled(static_cast<std::uint8_t>(m.address)) && shown.size() > 1)
            shown.pop_back();
        if (!headers_)
            return hexList(shown) + eol();
        return header + hexList(framed({static_cast<std::uint8_t>(d.size())}, shown)) + eol();
    }
    std::string out;
    if (!headers_) {
        char count[8];
        std::snprintf(count, sizeof count, "%03X", static_cast<unsigned>(d.size() & 0xFFF));
        out += std::string(count) + eol();
    }
    std::size_t at = 0;
    for (unsigned n = 0; at < d.size(); ++n) {
        const std::size_t take = n == 0 ? 6 : 7;
        Bytes chunk(d.begin() + static_cast<long>(at),
                    d.begin() + static_cast<long>(std::min(at + take, d.size())));
        at += take;
        chunk.resize(take, kPadding);
        if (headers_) {
            const Bytes frame = n == 0 ? framed({static_cast<std::uint8_t>(0x10 | ((d.size() >> 8) & 0x0F)),
                                                 static_cast<std::uint8_t>(d.size() & 0xFF)},
                                                chunk)
                                       : framed({static_cast<std::uint8_t>(0x20 | (n & 0x0F))}, chunk);
            out += header + hexList(frame) + eol();
        } else {
            char number[4];
            std::snprintf(number, sizeof number, "%X:", n & 0x0Fu);
            out += std::string(number) + (spaces_ ? " " : "") + hexList(chunk) + eol();
        }
    }
    return out;
}

std::string Chip::format(const EcuMessage& m) const {
    std::vector<std::uint8_t> bytes;
    if (headers_) {
        if (config_.protocol == Protocol::Iso9141)
            bytes = {0x48, 0x6B, m.address};
        else
            bytes = {static_cast<std::uint8_t>(0x80 | m.data.size()), 0xF1, m.address};
    }
    bytes.insert(bytes.end(), m.data.begin(), m.data.end());
    if (headers_) {
        unsigned sum = 0;
        for (std::uint8_t b : bytes) sum += b;
        bytes.push_back(static_cast<std::uint8_t>(sum & 0xFF));
        if (garbled(m.address) && ecuFault_->kind == FaultKind::BadCheck)
            bytes.back() = static_cast<std::uint8_t>(bytes.back() + 1);
    }
    // A line cut short: its last byte (with headers the check byte) lost.
    if (garbled(m.address) && ecuFault_->kind == FaultKind::CutLine && bytes.size() > 1)
        bytes.pop_back();
    if (packed_) {
        std::string out;
        out += static_cast<char>(bytes.size());
        for (std::uint8_t b : bytes) out += static_cast<char>(b);
        return out;
    }
    return hexList(bytes);
}

Output Chip::obd(const std::string& command, double driveTime, double now) {
    // 1 to 7 bytes as hex pairs, on an ELM327 from v1.3 with a digit after them for the number of
    // answers to wait for; anything else is not sent at all.
    if (!isHex(command))
        return question();
    std::string hex = command;
    int expected = 0;
    if (hex.size() % 2 && hex.size() >= 3 && countDigitTaken()) {
        // A clone that takes the digit and waits for further ECUs all the same.
        expected = config_.countDigitIgnored ? 0 : std::stoi(hex.substr(hex.size() - 1), nullptr, 16);
        hex.pop_back();
    }
    if (hex.size() < 2 || hex.size() > 14 || hex.size() % 2)
        return question();
    Bytes req;
    for (std::size_t i = 0; i < hex.size(); i += 2) req.push_back(static_cast<std::uint8_t>(hexByte(hex, i)));
    if (elm327())
        return obd327(req, expected, driveTime, now);

    Output out;
    if (const int p3 = p3WaitMs(now); p3 > 0)
        out.push_back({p3, ""});
    if (busUp_ && keepAlive_ == 0 && now - lastTraffic_ > kSessionIdleS)
        busUp_ = false;
    if (!busUp_) {
        // ISO 9141 and slow-init KWP ECUs need the 5-baud init, fast-init ECUs the fast one.
        bool slowEcu = config_.protocol != Protocol::KwpFast;
        bool slow = init_ != Init::Fast;
        bool ok = vehicle_.ignition() && (init_ == Init::Auto || slow == slowEcu);
        if (config_.busInitMessage || !ok) {
            int ms = wait(config_.busInitMs);
            out.push_back({0, "BUS INIT: "});
            if (slow) {
                for (int i = 0; i < 3; ++i) out.push_back({ms / 4, "."});
                out.push_back({ms - 3 * (ms / 4), ok ? "OK" + eol() : "ERROR" + eol()});
            } else {
                out.push_back({ms, ok ? "OK" + eol() : "ERROR" + eol()});
            }
        } else {
            out.push_back({wait(config_.busInitMs), ""});
        }
        if (!ok) {
            out.push_back({0, eol() + ">"});
            return out;
        }
        busUp_ = true;
    }
    lastTraffic_ = now;
    std::vector<EcuMessage> msgs = vehicle_.request(req, driveTime);
    leaveOut(msgs, req, driveTime);
    const std::vector<EcuMessage> late = pendingFault(msgs, req);
    return withLateAnswer(klineAnswers(std::move(out), std::move(msgs), 0, now), late, 0);
}

bool Chip::garbled(std::uint8_t address) const {
    return ecuFault_ && (ecuFault_->kind == FaultKind::BadCheck || ecuFault_->kind == FaultKind::CutLine) &&
           ecuFault_->ecu == address;
}

// An ECU that answers a PID in one cycle and not in the next, or stops answering: SAE J1979 has an
// ECU answer each PID it supports, but a real one may leave one out.
void Chip::leaveOut(std::vector<EcuMessage>& msgs, const Bytes& req, double driveTime) const {
    if (!ecuFault_ || ecuFault_->kind != FaultKind::LeaveOut)
        return;
    const auto address = static_cast<std::uint8_t>(ecuFault_->ecu);
    std::vector<EcuMessage> kept;
    bool left = false;
    for (EcuMessage& m : msgs) {
        if (m.address != address) {
            kept.push_back(std::move(m));
            continue;
        }
        left = true;
    }
    if (left && ecuFault_->pid >= 0 && !req.empty() && req[0] == 0x01) {
        // Its answer to the same request without that PID; nothing when that was all it was asked.
        Bytes fewer{req[0]};
        for (std::size_t i = 1; i < req.size(); ++i)
            if (req[i] != ecuFault_->pid)
                fewer.push_back(req[i]);
        if (fewer.size() > 1)
            for (EcuMessage& m : vehicle_.request(fewer, driveTime))
                if (m.address == address)
                    kept.push_back(std::move(m));
    }
    msgs = std::move(kept);
}

// SAE J1979 (and ISO 14229-1, whose negative response codes it uses): an ECU that cannot answer
// within P2 sends the negative response 7F, the service, and the code 78 "request correctly
// received, response pending", and its answer within the extended P2* of up to 5 s.
std::vector<EcuMessage> Chip::pendingFault(std::vector<EcuMessage>& msgs, const Bytes& req) const {
    std::vector<EcuMessage> late;
    if (!ecuFault_ || (ecuFault_->kind != FaultKind::Pending && ecuFault_->kind != FaultKind::PendingOnly) ||
        req.empty())
        return late;
    bool asked = false;
    for (auto it = msgs.begin(); it != msgs.end();) {
        if (it->address != ecuFault_->ecu) {
            ++it;
            continue;
        }
        if (ecuFault_->kind == FaultKind::Pending)
            late.push_back(*it);
        // One "7F SID 78" in place of all of its messages (a $03 answer may be several).
        if (asked) {
            it = msgs.erase(it);
            continue;
        }
        asked = true;
        it->data = {0x7F, req[0], 0x78};
        ++it;
    }
    // An ECU that would not have answered at all asks for no time either.
    return late;
}

// Where a pending ECU's answer goes. The ELM327 is taken to keep listening after a 7F xx 78 until
// the answer comes, then wait its ST for more before the prompt; the ELM323 to end its wait at ST as
// always and print the answer when the bus brings it, after its prompt, with a prompt of its own.
// Neither is confirmed for the real chips.
Output Chip::withLateAnswer(Output out, const std::vector<EcuMessage>& late, int pendingAtMs) const {
    if (late.empty() || out.empty())
        return out;
    // The fault's own pause, kept under --fast as a split fault's gaps are.
    const int delay = ecuFault_->delayMs;
    const int limit = wait(answerWaitMs());
    std::string lines;
    for (const EcuMessage& m : late)
        lines += vehicle_.can() ? canFrames(m) : format(m) + (packed_ ? "" : eol());
    if (!elm327()) {
        out.push_back({delay, lines});
        out.push_back({limit, packed_ ? ">" : eol() + ">"});
        return out;
    }
    Segment prompt = out.back();
    out.pop_back();
    if (vehicle_.can()) {
        out.push_back({0, lines, pendingAtMs + delay});
        prompt.atMs = std::max(prompt.atMs, pendingAtMs + delay + limit);
        prompt.delayMs = 0;
    } else {
        out.push_back({delay, lines});
        prompt.delayMs = limit;
    }
    out.push_back(prompt);
    return out;
}

// K-line answers. Each ECU sends its P2 (its answer time, else the ECU delay) after the bus went
// quiet, so the one with the shortest P2 has the bus first and each further message comes its
// sender's P2 after the one before; ECUs with the same P2 keep their bus order. A message that comes
// later than the chip waits is not heard; after the last one the chip waits once more before its
// prompt, unless the count digit said how many to expect.
Output Chip::klineAnswers(Output out, std::vector<EcuMessage> msgs, int expected, double now) {
    const int limit = wait(answerWaitMs());
    auto p2 = [this](const EcuMessage& m) { return m.answerMs >= 0 ? m.answerMs : ecuDelay(); };
    std::stable_sort(msgs.begin(), msgs.end(),
                     [&](const EcuMessage& a, const EcuMessage& b) { return p2(a) < p2(b); });
    int shown = 0;
    int longest = 0;
    for (const EcuMessage& m : msgs) {
        const int delay = wait(p2(m));
        if (delay > limit)
            break;
        longest = std::max(longest, delay);
        out.push_back({delay, format(m) + (packed_ ? "" : eol())});
        if (++shown == expected)
            break;
    }
    if (shown == 0) {
        answerGaps_.clear();
        out.push_back({limit, packed_ ? std::string(1, '\0') + ">" : "NO DATA" + eol() + eol() + ">"});
        return out;
    }
    noteLastMessage(now, out);
    learnAnswerTime(longest);
    out.push_back({shown == expected ? 0 : limit, packed_ ? ">" : eol() + ">"});
    return out;
}

// The ELM327 finds the car's protocol at the first request after a reset or ATSP: while it searches
// it says so, and a search that finds nothing ends in "UNABLE TO CONNECT". A fixed protocol the car
// does not speak fails as that protocol does.
Output Chip::obd327(const Bytes& req, int expected, double driveTime, double now) {
    Output out;
    const int carProtocol = protocolNumber(config_.protocol);
    if (active_ == 0) {
        const bool fixedOk = protocolSetting_ != 0 && protocolSetting_ == carProtocol;
        const bool search = protocolSetting_ == 0 || (searchOnFailure_ && !fixedOk);
        if (search)
            out.push_back({0, "SEARCHING..." + eol()});
        // A clone that gives up on its first search, as on a car whose ECUs wake slowly.
        const bool givesUp = config_.firstSearchFails && search && !searchFailed_;
        searchFailed_ = searchFailed_ || givesUp;
        const bool found = vehicle_.ignition() && (search || fixedOk) && !givesUp;
        if (!found) {
            std::string why = "UNABLE TO CONNECT";
            // At the car's own CAN bit rate its ECUs acknowledge every frame, so a request with the
            // other identifier length goes out and is not answered; at another rate nothing is
            // acknowledged and the chip reports the bus.
            const bool sameCanRate =
                vehicle_.ignition() && vehicle_.can() && canKbps(protocolSetting_) == canKbps(carProtocol);
            if (!search)
                why = sameCanRate             ? "NO DATA"
                      : protocolSetting_ >= 6 ? "CAN ERROR"
                      : protocolSetting_ >= 3 ? "BUS INIT: ...ERROR"
                                              : "NO DATA";
            out.push_back({wait(timeoutMs()), why + eol() + eol() + ">"});
            return out;
        }
        out.push_back({wait(config_.busInitMs), ""});
        active_ = carProtocol;
    }
    std::vector<EcuMessage> msgs = vehicle_.request(req, driveTime);
    leaveOut(msgs, req, driveTime);
    lastTraffic_ = now;
    if (vehicle_.can())
        std::erase_if(msgs, [this](const EcuMessage& m) { return !canHeard(m); });
    const std::vector<EcuMessage> late = pendingFault(msgs, req);
    if (!vehicle_.can()) {
        if (const int p3 = p3WaitMs(now); p3 > 0)
            out.insert(out.begin(), {p3, ""});
        return withLateAnswer(klineAnswers(std::move(out), std::move(msgs), expected, now), late, 0);
    }
    // The search (if any) comes first; the answers are timed from the end of it.
    int start = 0;
    for (const Segment& seg : out) start += seg.delayMs;
    int pendingAt = start;
    if (!late.empty()) {
        const EcuMessage& m = late.front();
        pendingAt += wait(m.answerMs >= 0 ? m.answerMs : ecuDelay() * (1 + 2 * static_cast<int>(m.place)));
    }
    return withLateAnswer(canAnswers(std::move(out), std::move(msgs), expected, start), late, pendingAt);
}

bool Chip::canHeard(const EcuMessage& m) const {
    if (receiveAddress_ != 0 && m.canId != receiveAddress_)
        return false;
    if (requestHeader_ == 0)
        return true;
    // A physical request: 7E0 + n reaches the ECU answering 7E8 + n; 18 DA tt F1 the one answering
    // 18 DA F1 tt.
    if (config_.protocol == Protocol::Can29_500)
        return (requestHeader_ & 0xFFFF00FFu) == 0x18DA00F1u &&
               ((requestHeader_ >> 8) & 0xFF) == (m.canId & 0xFF);
    return requestHeader_ + 8 == m.canId;
}

// CAN answers: the ECUs answer each in its own time, the chip prints them in the order they come. It
// listens for the first for its answer wait, and after each for as long again, so an ECU that comes
// later than that is not heard. With the count digit it stops listening after that many.
Output Chip::canAnswers(Output out, std::vector<EcuMessage> msgs, int expected, int startMs) {
    struct TimedMessage {
        int answerMs;  // the ECU's own answer time, which decides the order even when nothing waits
        int at;
        EcuMessage message;
    };
    std::vector<TimedMessage> timed;
    for (EcuMessage& m : msgs) {
        const int at = m.answerMs >= 0 ? m.answerMs : ecuDelay() * (1 + 2 * static_cast<int>(m.place));
        timed.push_back({at, wait(at), std::move(m)});
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.answerMs < b.answerMs; });
    const int limit = wait(answerWaitMs());
    int last = 0;
    int longest = 0;
    int shown = 0;
    for (const TimedMessage& t : timed) {
        if (t.at - last > limit)
            break;
        longest = std::max(longest, t.at - last);
        out.push_back({0, canFrames(t.message), startMs + t.at});
        const auto size = static_cast<int>(t.message.data.size());
        const int frames = size <= 7 ? 1 : 1 + (size - 6 + 6) / 7;
        last = t.at + wait((frames - 1) * kConsecutiveFrameMs);
        if (++shown == expected)
            break;
    }
    if (shown == 0) {
        answerGaps_.clear();
        out.push_back({0, "NO DATA" + eol() + eol() + ">", startMs + limit});
        return out;
    }
    learnAnswerTime(longest);
    out.push_back({0, eol() + ">", startMs + (shown == expected ? last : last + limit)});
    return out;
}

}  // namespace elmsim
