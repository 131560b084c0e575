// The simulator's reader of recordings for --replay: any bytes as a capture
// or as an activity log (LogFile.txt), read through the file reader with its
// bounds, then every recorded request played back twice (the second time
// gets the next recorded reply, then the last again) and an unknown AT
// command and OBD request asked. A refusal with its file and line is the
// answer to a bad file; a crash, a refusal without a text, a load that says
// it holds no exchange, a reply whose delay runs backwards or a line that
// outgrew the reader's bound is a finding.
//
// Input: the first byte picks the bounds (the usual ones or a few hundred
// bytes, so that the size and line limits are reached too), the rest is the
// file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzScratch.h"
#include "sim/Recording.h"
#include "sim/Replay.h"
#include "sim/TextFile.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

void CheckOutput(const elmsim::Output& output) {
    for (const elmsim::Segment& s : output) Check(s.delayMs >= 0, "no delay before its request");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFuzzScratch scratch;
    if (size == 0)
        return 0;
    elmsim::FileLimits limits;
    if (data[0] & 1) {
        limits.maxBytes = 64 + data[0];
        limits.maxLineBytes = 16 + (data[0] >> 2);
    }
    const std::string path =
        scratch.write(QStringLiteral("session.txt"), reinterpret_cast<const char*>(data + 1), size - 1)
            .toStdString();

    // The reader alone: every line within its bound, none holding a line end.
    {
        elmsim::TextFileReader in;
        std::string why;
        if (in.open(path, limits, "a recording", &why)) {
            std::string line;
            bool terminated = true;
            elmsim::TextFileReader::Result result;
            while ((result = in.next(line, terminated)) == elmsim::TextFileReader::Result::Line) {
                Check(line.size() <= limits.maxLineBytes, "a line within its bound");
                Check(line.find('\n') == std::string::npos, "a line without its LF");
            }
            Check(result != elmsim::TextFileReader::Result::Error || !in.error().empty(),
                  "a read error says what");
        } else {
            Check(!why.empty(), "a refused file says why");
        }
    }

    auto recording = std::make_shared<elmsim::Recording>();
    std::string error;
    if (!elmsim::loadRecording(path, *recording, &error, limits)) {
        Check(!error.empty(), "a refused recording says why");
        return 0;
    }
    Check(recording->exchanges > 0, "a recording holds an exchange");
    elmsim::describe(*recording, false);
    elmsim::describe(*recording, true);
    for (const bool fast : {false, true}) {
        elmsim::Replayer replayer(recording, fast);
        for (int round = 0; round < 2; ++round) {
            for (const auto& [request, replies] : recording->replies) {
                Check(!replies.empty(), "a request with its replies");
                CheckOutput(replayer.answer(request));
            }
        }
        CheckOutput(replayer.answer("ATXYZ"));
        CheckOutput(replayer.answer("01FF"));
        // Bytes as the client sends them: a command line ends at its CR.
        std::string command;
        for (const char c : std::string("at z\r01 0c\r")) {
            if (replayer.receive(c, command))
                CheckOutput(replayer.answer(command));
        }
        replayer.summary();
    }
    return 0;
}
