#include "sim/Replay.h"

#include <algorithm>

#include "sim/Faults.h"

namespace elmsim {
namespace {

bool isAt(const std::string& command) {
    return command.compare(0, 2, "AT") == 0;
}

Output withoutPauses(const Output& out) {
    std::string bytes;
    for (const Segment& seg : out) bytes += seg.bytes;
    return bytes.empty() ? Output{} : Output{{0, bytes}};
}

bool hasLinefeeds(const Output& out) {
    return std::any_of(out.begin(), out.end(),
                       [](const Segment& seg) { return seg.bytes.find('\n') != std::string::npos; });
}

}  // namespace

Replayer::Replayer(std::shared_ptr<const Recording> recording, bool fast)
    : recording_(std::move(recording)), fast_(fast) {}

bool Replayer::receive(char c, std::string& command) {
    if (c == '\r') {
        command = normaliseCommand(line_);
        line_.clear();
        return true;
    }
    if (static_cast<unsigned char>(c) >= 0x20)
        line_ += c;
    return false;
}

Output Replayer::answer(const std::string& command) {
    Output out;
    const auto found = recording_->replies.find(command);
    if (found != recording_->replies.end() && !found->second.empty()) {
        std::size_t& next = next_[command];
        const RecordedReply& reply = found->second[std::min(next, found->second.size() - 1)];
        ++next;
        echo_ = reply.echoed;
        if (!reply.output.empty())
            linefeeds_ = hasLinefeeds(reply.output);
        out = reply.output;
    } else {
        auto seen = std::find_if(missing_.begin(), missing_.end(),
                                 [&](const auto& entry) { return entry.first == command; });
        if (seen == missing_.end())
            missing_.emplace_back(command, 1);
        else
            ++seen->second;
        out = unknown(command);
    }
    return fast_ || recording_->fromLog ? withoutPauses(out) : out;
}

Output Replayer::unknown(const std::string& command) const {
    const std::string eol = linefeeds_ ? "\r\n" : "\r";
    // An OBD request gets a word of the replay's own, not "NO DATA": that would say the car has
    // no answer, where only the recording has none. An AT command was the chip's alone, and an
    // unknown one gets the recorded chip's "?".
    Output out = isAt(command) ? recording_->unknownAt.output : Output{};
    if (out.empty())
        out = {{0, (isAt(command) ? std::string("?") : std::string(kNotRecordedWord)) + eol + eol + ">"}};
    if (echo_)
        out.insert(out.begin(), Segment{0, command + eol});
    return out;
}

std::vector<std::pair<std::string, int>> Replayer::unrecorded() const {
    return missing_;
}

std::string Replayer::summary() const {
    if (missing_.empty())
        return {};
    std::string text = "requests not in " + recording_->file + ":";
    for (const auto& [command, count] : missing_) {
        text += " " + (command.empty() ? std::string("(empty line)") : command);
        if (count > 1)
            text += " (x" + std::to_string(count) + ")";
    }
    return text;
}

}  // namespace elmsim
