#include "link/CaptureMask.h"

#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kVinLength = 17;
constexpr int kSerialFrom = 11;  // the last six characters

// Two hex digits of a reply, where they stand in the bytes.
struct THexByte {
    qsizetype offset;
    int value;
};
using THexLine = std::vector<THexByte>;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool hexPair(const QByteArray& bytes, qsizetype at, int& value) {
    const int high = hexDigit(bytes[at]);
    const int low = hexDigit(bytes[at + 1]);
    value = high * 16 + low;
    return high >= 0 && low >= 0;
}

// A line with blanks: its tokens of exactly two hex digits (frame numbers such
// as "0:", three-digit CAN headers and byte counts are none). A line without
// blanks (spaces switched off): after a frame number and an odd header, pairs.
THexLine hexBytesOf(const QByteArray& bytes, qsizetype from, qsizetype to) {
    THexLine line;
    int value = 0;
    const qsizetype blank = bytes.indexOf(' ', from);
    if (blank >= 0 && blank < to) {
        qsizetype at = from;
        while (at < to) {
            while (at < to && bytes[at] == ' ') ++at;
            qsizetype end = at;
            while (end < to && bytes[end] != ' ') ++end;
            if (end - at == 2 && hexPair(bytes, at, value))
                line.push_back({at, value});
            at = end;
        }
        return line;
    }
    qsizetype at = from;
    if (to - at > 2 && bytes[at + 1] == ':' && hexDigit(bytes[at]) >= 0)
        at += 2;
    for (qsizetype i = at; i < to; ++i)
        if (hexDigit(bytes[i]) < 0)
            return line;
    if ((to - at) % 2 == 1)
        at += 3;
    for (; at + 1 < to; at += 2)
        if (hexPair(bytes, at, value))
            line.push_back({at, value});
    return line;
}

std::vector<THexLine> hexLinesOf(const QByteArray& bytes) {
    std::vector<THexLine> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype to = from;
        while (to < bytes.size() && bytes[to] != '\r' && bytes[to] != '\n') ++to;
        if (to > from)
            lines.push_back(hexBytesOf(bytes, from, to));
        from = to + 1;
    }
    return lines;
}

// The longest run of line, from index from on, that spells vin from character
// next on: its start and length (0: none).
std::pair<std::size_t, int> longestRun(const THexLine& line, std::size_t from, const QByteArray& vin,
                                       int next) {
    std::pair<std::size_t, int> best{0, 0};
    for (std::size_t start = from; start < line.size(); ++start) {
        int length = 0;
        while (next + length < kVinLength && start + length < line.size() &&
               line[start + length].value == static_cast<unsigned char>(vin[next + length]))
            ++length;
        if (length > best.second)
            best = {start, length};
    }
    return best;
}

void writeZero(QByteArray& bytes, qsizetype offset) {
    bytes[offset] = '3';
    bytes[offset + 1] = '0';
}

bool isVinCharacter(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && c != 'Q');
}

}  // namespace

void MaskVin(QByteArray& bytes, const QString& vin) {
    const QByteArray text = vin.toLatin1();
    if (text.size() != kVinLength)
        return;
    for (qsizetype at = bytes.indexOf(text); at >= 0; at = bytes.indexOf(text, at + kVinLength))
        for (int i = kSerialFrom; i < kVinLength; ++i) bytes[at + i] = '0';

    // The characters of one VIN run on across messages and frames, each
    // message's share in one piece: the longest piece of a line that goes on
    // with the VIN is its share, which leaves a header or a checksum that
    // happens to equal a character alone.
    std::vector<qsizetype> found;
    for (const THexLine& line : hexLinesOf(bytes)) {
        std::size_t from = 0;
        while (from < line.size()) {
            auto [start, length] = longestRun(line, from, text, static_cast<int>(found.size()));
            if (length == 0 && !found.empty()) {
                // What looked like the VIN's first characters was not: it may begin here.
                const auto again = longestRun(line, from, text, 0);
                if (again.second >= 2) {
                    found.clear();
                    std::tie(start, length) = again;
                }
            }
            if (length == 0)
                break;
            for (int i = 0; i < length; ++i) found.push_back(line[start + i].offset);
            from = start + length;
            if (found.size() == kVinLength) {
                for (int i = kSerialFrom; i < kVinLength; ++i) writeZero(bytes, found[i]);
                found.clear();
            }
        }
    }
}

void MaskVinCharacters(QByteArray& bytes) {
    for (const THexLine& line : hexLinesOf(bytes))
        for (const THexByte& hex : line)
            if (isVinCharacter(hex.value))
                writeZero(bytes, hex.offset);
}

QString ChipCommandOf(const QByteArray& sent) {
    QString command;
    for (const char c : sent)
        if (static_cast<unsigned char>(c) > ' ')
            command += QChar::fromLatin1(c).toUpper();
    return command;
}
