#include "sim/Chip.h"

#include <cctype>
#include <cstdio>

namespace elmsim {
namespace {

constexpr int kDefaultTimeout = 0x32;
constexpr int kDefaultKeepAlive = 0x7D;
// Without keep-alive messages the ECUs drop the session after this much silence.
constexpr double kSessionIdleS = 5.0;
// Longer than any command the chip takes (seven data bytes are 14 digits).
constexpr std::size_t kLineLimit = 32;

bool isHex(const std::string& s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

int hexByte(const std::string& s, std::size_t at) {
    return std::stoi(s.substr(at, 2), nullptr, 16);
}

}  // namespace

Chip::Chip(ChipConfig config, Vehicle& vehicle, ChipTiming timing)
    : config_(std::move(config)), vehicle_(vehicle), timing_(timing) {
    defaults();
}

void Chip::defaults() {
    echo_ = true;
    linefeeds_ = config_.linefeeds;
    headers_ = false;
    packed_ = false;
    monitoring_ = false;
    timeout_ = kDefaultTimeout;
    keepAlive_ = kDefaultKeepAlive;
    init_ = Init::Auto;
}

int Chip::timeoutMs() const {
    return timeout_ * 4;
}

Output Chip::powerUp() {
    defaults();
    busUp_ = false;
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
    if (rest == "I")
        return lines({config_.id});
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
    }
    std::string out;
    if (packed_) {
        out += static_cast<char>(bytes.size());
        for (std::uint8_t b : bytes) out += static_cast<char>(b);
        return out;
    }
    for (std::uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += hex;
    }
    return out;
}

Output Chip::obd(const std::string& hex, double driveTime, double now) {
    // 1 to 7 bytes as hex pairs; anything else is not sent at all.
    if (hex.size() < 2 || hex.size() > 14 || hex.size() % 2 || !isHex(hex))
        return question();
    Bytes req;
    for (std::size_t i = 0; i < hex.size(); i += 2) req.push_back(static_cast<std::uint8_t>(hexByte(hex, i)));

    Output out;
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
    std::vector<EcuMessage> msgs = vehicle_.request(req, driveTime);
    lastTraffic_ = now;
    if (msgs.empty()) {
        out.push_back(
            {wait(timeoutMs()), packed_ ? std::string(1, '\0') + ">" : "NO DATA" + eol() + eol() + ">"});
        return out;
    }
    for (const EcuMessage& m : msgs)
        out.push_back({wait(timing_.ecuDelayMs), format(m) + (packed_ ? "" : eol())});
    // The chip waits out its timeout for further ECUs before it gives the prompt.
    out.push_back({wait(timeoutMs()), packed_ ? ">" : eol() + ">"});
    return out;
}

}  // namespace elmsim
