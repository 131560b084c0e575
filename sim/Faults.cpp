#include "sim/Faults.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace elmsim {
namespace {

struct KindName {
    FaultKind kind;
    const char* name;
};
constexpr KindName kKinds[] = {
    {FaultKind::Silence, "silence"},
    {FaultKind::NoPrompt, "no-prompt"},
    {FaultKind::Garbage, "garbage"},
    {FaultKind::Truncate, "truncate"},
    {FaultKind::Split, "split"},
    {FaultKind::Unknown, "unknown"},
    {FaultKind::Disappear, "disappear"},
    {FaultKind::Late, "late"},
    {FaultKind::StatusFirst, "status-first"},
    {FaultKind::Status, "status"},
    {FaultKind::Short, "short"},
    {FaultKind::Pending, "pending"},
    {FaultKind::PendingOnly, "pending-only"},
    {FaultKind::BadCheck, "bad-check"},
    {FaultKind::CutLine, "cut-line"},
    {FaultKind::Reset, "reset"},
    {FaultKind::LeaveOut, "leave-out"},
};

// A pending ECU's answer comes well after any chip's ST, well within J1979's P2* of 5 s.
constexpr int kPendingDelayMs = 1000;

// The whole text must be a number: "12x" stops early and fails, as do an empty text and an
// overflow. Negatives are refused too, so the -1 default of bytes can only be had by leaving the
// option out.
bool toInt(std::string_view text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

}  // namespace

bool isEcuFault(FaultKind kind) {
    return kind == FaultKind::Pending || kind == FaultKind::PendingOnly || kind == FaultKind::BadCheck ||
           kind == FaultKind::CutLine || kind == FaultKind::LeaveOut;
}

std::string faultName(FaultKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return k.name;
    return "?";
}

std::string normaliseCommand(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool parseFault(std::string_view config, FaultRule& rule, std::string* error) {
    FaultRule r;
    bool first = true;
    bool delaySet = false;
    bool wordGiven = false;
    while (!config.empty()) {
        auto comma = config.find(',');
        std::string_view part = config.substr(0, comma);
        config = comma == std::string_view::npos ? std::string_view() : config.substr(comma + 1);
        if (first) {
            first = false;
            auto it = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const KindName& k) { return part == k.name; });
            if (it == std::end(kKinds))
                return fail(error, "unknown fault '" + std::string(part) + "'");
            r.kind = it->kind;
            continue;
        }
        auto eq = part.find('=');
        if (eq == std::string_view::npos)
            return fail(error, "expected key=value: '" + std::string(part) + "'");
        std::string_view key = part.substr(0, eq), value = part.substr(eq + 1);
        bool ok = true;
        if (key == "cmd") {
            r.command = normaliseCommand(value);
        } else if (key == "count") {
            ok = toInt(value, r.count);
        } else if (key == "chunk") {
            ok = toInt(value, r.chunk) && r.chunk > 0;
        } else if (key == "gap") {
            ok = toInt(value, r.gapMs);
        } else if (key == "bytes") {
            ok = toInt(value, r.bytes);
        } else if (key == "delay") {
            ok = toInt(value, r.delayMs);
            delaySet = true;
        } else if (key == "ecu") {
            const std::string v(value);
            char* end = nullptr;
            const long address = std::strtol(v.c_str(), &end, 16);
            ok = !v.empty() && end == v.c_str() + v.size() && address >= 0 && address <= 0xFF;
            r.ecu = static_cast<int>(address);
        } else if (key == "pid") {
            const std::string v(value);
            char* end = nullptr;
            const long pid = std::strtol(v.c_str(), &end, 16);
            ok = !v.empty() && end == v.c_str() + v.size() && pid >= 0 && pid <= 0xFF;
            r.pid = static_cast<int>(pid);
        } else if (key == "word") {
            r.word = std::string(value);
            ok = !r.word.empty();
            wordGiven = true;
        } else if (key == "after") {
            ok = toInt(value, r.after);
        } else if (key == "chance") {
            std::string v(value);
            char* end = nullptr;
            r.chance = std::strtod(v.c_str(), &end);
            ok = !v.empty() && end == v.c_str() + v.size() && r.chance >= 0 && r.chance <= 1;
        } else {
            return fail(error, "unknown fault option '" + std::string(key) + "'");
        }
        if (!ok)
            return fail(error, "bad value for " + std::string(key) + ": '" + std::string(value) + "'");
    }
    if (first)
        return fail(error, "empty fault");
    if (r.kind == FaultKind::Pending && !delaySet)
        r.delayMs = kPendingDelayMs;
    // A brown-out reset of an ELM327 is announced so.
    if (r.kind == FaultKind::Reset && !wordGiven)
        r.word = "LV RESET";
    rule = r;
    return true;
}

void FaultPlan::add(FaultRule rule) {
    rules_.push_back(std::move(rule));
}

void FaultPlan::clear() {
    rules_.clear();
}

std::optional<FaultRule> FaultPlan::pick(std::string_view command) {
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        const std::string& pattern = it->command;
        bool matches = pattern.empty() || pattern == command ||
                       (pattern.back() == '*' && command.substr(0, pattern.size() - 1) ==
                                                     std::string_view(pattern).substr(0, pattern.size() - 1));
        if (!matches)
            continue;
        if (it->after > 0) {
            --it->after;
            continue;
        }
        if (it->chance < 1.0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng_) >= it->chance)
            continue;
        FaultRule hit = *it;
        if (it->count > 0 && --it->count == 0)
            rules_.erase(it);
        return hit;
    }
    return std::nullopt;
}

}  // namespace elmsim
