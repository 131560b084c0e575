#include "sim/Recording.h"

#include <cctype>
#include <optional>
#include <sstream>

#include "sim/Faults.h"
#include "sim/TextFile.h"

namespace elmsim {
namespace {

const std::string kMagic = "# torqlyn capture ";

struct ReadError {
    int line;
    std::string what;
};

std::string trimmed(const std::string& s) {
    std::size_t from = 0;
    std::size_t to = s.size();
    while (from < to && std::isspace(static_cast<unsigned char>(s[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(s[to - 1]))) --to;
    return s.substr(from, to - from);
}

// The request as the chip takes it: no blanks, no control characters, upper case.
std::string requestOf(const std::string& bytes) {
    std::string text;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x20)
            text += c;
    return normaliseCommand(text);
}

std::string flat(const Output& out) {
    std::string s;
    for (const Segment& seg : out) s += seg.bytes;
    return s;
}

// The reply without its first n bytes (the echo), the timing of what is left kept.
Output withoutFirst(const Output& out, std::size_t n) {
    Output rest;
    for (const Segment& seg : out) {
        if (n >= seg.bytes.size()) {
            n -= seg.bytes.size();
            continue;
        }
        rest.push_back({seg.delayMs, seg.bytes.substr(n)});
        n = 0;
    }
    return rest;
}

// The bytes of the chip's echo of sent at the start of reply: the command's characters and its
// CR, perhaps with a line feed; 0 when the reply does not begin with them.
std::size_t echoLength(const std::string& reply, const std::string& sent) {
    std::string command = sent;
    while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) command.pop_back();
    if (command.empty() || reply.compare(0, command.size() + 1, command + "\r") != 0)
        return 0;
    std::size_t n = command.size() + 1;
    if (n < reply.size() && reply[n] == '\n')
        ++n;
    return n;
}

// The words of a reply as a person reads them: line ends and the prompt as blanks, trimmed.
std::string wordsOf(const std::string& bytes) {
    std::string text;
    for (char c : bytes) text += (c == '\r' || c == '\n' || c == '>') ? ' ' : c;
    return trimmed(text);
}

struct Exchange {
    int line = 0;
    std::string sent;
    long long at = 0;  // ms of the last chunk
    RecordedReply reply;
    bool ended = false;
};

void add(Recording& r, Exchange& x) {
    const std::string request = requestOf(x.sent);
    const std::string bytes = flat(x.reply.output);
    const std::size_t echo = echoLength(bytes, x.sent);
    x.reply.echoed = echo > 0;
    const std::string words = wordsOf(bytes.substr(echo));
    if (request.compare(0, 2, "AT") == 0 && r.unknownAt.output.empty() && words == "?")
        r.unknownAt.output = withoutFirst(x.reply.output, echo);
    r.replies[request].push_back(std::move(x.reply));
    ++r.exchanges;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One line of a capture: "MS DIR HEX... |text|" or "MS end". Throws ReadError.
struct ChunkLine {
    long long ms = 0;
    char dir = 0;  // '<', '>' or 'e' for end
    std::string bytes;
};

ChunkLine parseChunk(const std::string& line, int number) {
    ChunkLine chunk;
    const std::string hexPart = line.substr(0, line.find('|'));
    std::istringstream words(hexPart);
    std::string time, dir;
    words >> time >> dir;
    std::size_t used = 0;
    try {
        chunk.ms = std::stoll(time, &used);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != time.size() || chunk.ms < 0)
        throw ReadError{number, "\"" + time + "\" is not a time in milliseconds"};
    if (dir == "end") {
        chunk.dir = 'e';
        return chunk;
    }
    if (dir != "<" && dir != ">")
        throw ReadError{number, "unknown direction \"" + dir + "\" (\"<\" received, \">\" sent, or \"end\")"};
    chunk.dir = dir[0];
    std::string byte;
    while (words >> byte) {
        if (byte.size() != 2 || hexValue(byte[0]) < 0 || hexValue(byte[1]) < 0)
            throw ReadError{number, "\"" + byte + "\" is not a byte in hex"};
        chunk.bytes += static_cast<char>(hexValue(byte[0]) * 16 + hexValue(byte[1]));
    }
    if (chunk.bytes.empty())
        throw ReadError{number, "a chunk without bytes"};
    return chunk;
}

void readHeader(Recording& r, const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    const std::string key = trimmed(line.substr(1, colon - 1));
    const std::string value = trimmed(line.substr(colon + 1));
    if (key == "program")
        r.program = value;
    else if (key == "port")
        r.port = value;
    else if (key == "baud")
        r.baud = value;
    else if (key == "chip")
        r.chip = value;
}

// The next line of in; false at the end of the file. A line the reader refuses (too long,
// binary data) is an error with its number.
bool nextLine(TextFileReader& in, std::string& line, bool& terminated) {
    switch (in.next(line, terminated)) {
        case TextFileReader::Result::Line:
            return true;
        case TextFileReader::Result::End:
            return false;
        case TextFileReader::Result::Error:
            break;
    }
    throw ReadError{in.line(), in.error()};
}

void readCapture(Recording& r, TextFileReader& in, const std::string& first) {
    const std::string version = trimmed(first.substr(kMagic.size()));
    if (version != "1")
        throw ReadError{1, "capture format " + version + " is not known (this simulator reads format 1)"};
    std::optional<Exchange> open;
    bool anyEnd = false;
    std::string raw;
    bool terminated = true;
    while (nextLine(in, raw, terminated)) {
        const int number = in.line();
        const std::string line = trimmed(raw);
        if (line.empty())
            continue;
        if (line[0] == '#') {
            readHeader(r, line);
            continue;
        }
        ChunkLine chunk;
        try {
            chunk = parseChunk(line, number);
        } catch (const ReadError&) {
            // A line cut in the middle by the end of the file is no error: the file was cut there.
            if (!terminated)
                break;
            throw;
        }
        if (chunk.dir == '>') {
            if (open)
                add(r, *open);
            open = Exchange{number, chunk.bytes, chunk.ms, {}, false};
        } else if (chunk.dir == '<') {
            if (!open) {
                ++r.ignoredChunks;
                continue;
            }
            const long long delay = std::max(0LL, chunk.ms - open->at);
            open->reply.output.push_back({static_cast<int>(std::min(delay, 3600000LL)), chunk.bytes});
            open->at = chunk.ms;
        } else if (open) {
            open->ended = true;
            anyEnd = true;
        }
    }
    // A file the program wrote ends every exchange with an end line; without one the last
    // exchange was cut off. A file written by hand may have none at all.
    if (open && (open->ended || !anyEnd))
        add(r, *open);
    else if (open)
        r.cutAtLine = open->line;
}

// What the log's reply line adds to the chip's words.
std::string withoutLogNote(std::string text) {
    for (const char* note : {" (no ECU)", " (interface error)"}) {
        const std::string n = note;
        if (text.size() > n.size() && text.compare(text.size() - n.size(), n.size(), n) == 0)
            return text.substr(0, text.size() - n.size());
    }
    return text;
}

// One line of an activity log; open is the request still waiting for its reply.
void readLogLine(Recording& r, const std::string& line, int number, std::optional<Exchange>& open) {
    if (const std::size_t at = line.find(" - S: "); at != std::string::npos) {
        // A request without a reply: the port failed under it, nothing came back.
        if (open)
            add(r, *open);
        open = Exchange{number, trimmed(line.substr(at + 6)) + "\r", 0, {}, false};
    } else if (const std::size_t at = line.find(" - R: "); at != std::string::npos && open) {
        const std::string text = withoutLogNote(trimmed(line.substr(at + 6)));
        // "Error": no prompt came in time, so the chip stays silent.
        if (text != "Error")
            open->reply.output.push_back({0, layOutLoggedReply(text)});
        add(r, *open);
        open.reset();
    }
}

void readLog(Recording& r, TextFileReader& in, const std::string& first) {
    r.fromLog = true;
    std::optional<Exchange> open;
    readLogLine(r, first, 1, open);
    std::string line;
    bool terminated = true;
    while (nextLine(in, line, terminated)) readLogLine(r, line, in.line(), open);
    if (open)
        add(r, *open);
}

bool isHex(const std::string& s) {
    for (char c : s)
        if (hexValue(c) < 0)
            return false;
    return !s.empty();
}

std::string spaced(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (i)
            out += ' ';
        out.append(hex, i, 2);
    }
    return out;
}

}  // namespace

std::string layOutLoggedReply(const std::string& text) {
    std::vector<std::string> lines;
    if (!text.empty() && text[0] == '4' && isHex(text) && text.size() % 2 == 0) {
        // A positive answer: the response code (with the PID but for the code services) opens every
        // message, and the messages of one request are alike in length.
        const bool codes = text.compare(0, 2, "43") == 0 || text.compare(0, 2, "47") == 0 ||
                           text.compare(0, 2, "4A") == 0 || text.compare(0, 2, "44") == 0;
        const std::size_t head = codes ? 2 : 4;
        std::size_t length = text.size();
        for (std::size_t l = head + 2; l < text.size() && text.size() >= head; l += 2) {
            if (text.size() % l != 0)
                continue;
            bool alike = true;
            for (std::size_t at = l; at < text.size() && alike; at += l)
                alike = text.compare(at, head, text, 0, head) == 0;
            if (alike) {
                length = l;
                break;
            }
        }
        for (std::size_t at = 0; at < text.size(); at += length)
            lines.push_back(spaced(text.substr(at, length)));
        std::string out;
        for (const std::string& l : lines) out += l + "\r";
        return out + "\r>";
    }
    // The log turned each line end into a blank and kept the chip's own: a run of blanks was line
    // ends, and so was a blank before a CAN frame number ("1:") or header, or after a word the
    // chip prints on a line of its own. Each becomes a CR again, so the reply cleans up as it did.
    std::string out;
    std::string word;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != ' ') {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            word = text.substr(at, end - at);
            out += word;
            at = end;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] == ' ') ++end;
        const std::string next = text.substr(end, std::min(text.find(' ', end), text.size()) - end);
        const bool frame = next.size() == 2 && next[1] == ':' && hexValue(next[0]) >= 0;
        const bool header = next.size() == 3 && isHex(next);
        const bool lineEnd = end - at > 1 || frame || header || word == "SEARCHING...";
        out += std::string(end - at, lineEnd ? '\r' : ' ');
        at = end;
    }
    return out + "\r\r>";
}

std::string describe(const Recording& r, bool fast) {
    std::string text = "replaying " + r.file + ": " + std::to_string(r.exchanges) + " exchanges, " +
                       std::to_string(r.replies.size()) + " requests";
    if (!r.chip.empty())
        text += ", chip " + r.chip;
    if (r.fromLog)
        text += "; an activity log: timing and chunking are not known, each reply goes out whole at once";
    else if (fast)
        text += "; --fast: each reply goes out whole at once";
    if (r.cutAtLine > 0)
        text += "; the exchange from line " + std::to_string(r.cutAtLine) + " on was cut off and is left out";
    return text;
}

bool loadRecording(const std::string& path, Recording& recording, std::string* error,
                   const FileLimits& limits) {
    Recording r;
    r.file = path;
    auto fail = [&](int line, const std::string& what) {
        if (error) {
            *error = path;
            if (line > 0)
                *error += ':' + std::to_string(line);
            *error += ": " + what;
        }
        return false;
    };
    TextFileReader in;
    std::string why;
    if (!in.open(path, limits, "a capture or log", &why))
        return fail(0, why);
    const std::string neither =
        "neither a capture (its first line would be \"# torqlyn capture 1\") nor an activity log with "
        "\"S:\" and \"R:\" lines";
    try {
        std::string first;
        bool terminated = true;
        if (!nextLine(in, first, terminated))
            return fail(0, "is empty: " + neither);
        if (first.compare(0, kMagic.size(), kMagic) == 0) {
            readCapture(r, in, first);
            // A capture of demo mode, or of a run that never reached the port.
            if (r.exchanges == 0)
                return fail(0, "a capture without exchanges (its header only): nothing to replay");
        } else {
            readLog(r, in, first);
            if (r.exchanges == 0)
                return fail(1, neither);
        }
    } catch (const ReadError& e) {
        return fail(e.line, e.what);
    }
    recording = std::move(r);
    return true;
}

}  // namespace elmsim
