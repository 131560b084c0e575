// A recorded conversation for --replay: a capture written by torqlyn or torqlyn-cli --capture (the
// format of docs/capture.md), or the "S:"/"R:" lines of their activity log LogFile.txt. The
// simulator reads it with a parser of its own, a second reading of the documented format beside
// the program's writer, so that the two check each other.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sim/Chip.h"
#include "sim/TextFile.h"

namespace elmsim {

struct RecordedReply {
    // Each chunk as it came, after a delay from the request (the first) or the chunk before.
    Output output;
    bool echoed = false;  // it begins with the chip's echo of the request
};

struct Recording {
    std::string file;
    bool fromLog = false;  // an activity log: cleaned replies, no timing, no chunking
    // The header, as far as the file says it.
    std::string program, port, baud, chip;
    // The replies in recorded order, per request as the chip takes it ("0100", "ATZ").
    std::map<std::string, std::vector<RecordedReply>> replies;
    std::size_t exchanges = 0;
    // What the recorded chip said to an AT command it did not take, without the echo; empty
    // output when the file has no such reply.
    RecordedReply unknownAt;
    // > 0: the exchange that begins on this line was cut off (a capture ended by a kill) and is
    // left out; so is a last line cut in the middle.
    int cutAtLine = 0;
    std::size_t ignoredChunks = 0;  // received before the first request
};

// Reads a capture or an activity log, a line at a time: a regular file within limits. On failure
// returns false and error says "FILE:LINE: what" ("FILE: is a directory, ..." for the file as a
// whole). A capture without a whole exchange is a failure: it has nothing to replay.
bool loadRecording(const std::string& path, Recording& recording, std::string* error,
                   const FileLimits& limits = {});

// What a replay of r is, for its first line: the file, what it holds and what it does not know.
std::string describe(const Recording& r, bool fast);

// The chip's lines for one cleaned reply of the activity log (the log keeps no line ends, and a
// positive answer lost its blanks): blanks between the bytes again, one line per message where
// the layout shows where a message ends, the end of the reply and the prompt.
std::string layOutLoggedReply(const std::string& text);

}  // namespace elmsim
