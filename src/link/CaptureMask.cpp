#include "link/CaptureMask.h"

#include <algorithm>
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

namespace {

// A serial character where it stands, left alone when the byte could be no VIN character (a
// fill byte).
void maskSerialAt(QByteArray& bytes, const THexByte& hex, int index) {
    if (index >= kSerialFrom && index < kVinLength && isVinCharacter(hex.value))
        writeZero(bytes, hex.offset);
}

}  // namespace

void MaskVinCharacters(QByteArray& bytes) {
    // SAE J1979 service $09 PID $02: on the K-line five messages "49 02 NN" with four bytes each
    // (three fill bytes, then the characters); on CAN one message "49 02 01" with the 17
    // characters, its first frame holding three of them and each next frame (after its PCI byte
    // "2N" when headers are shown) seven. Headers, checksums and frame numbers stand outside
    // these places; 0x49 is no VIN character ("I"), so "49 02" cannot be one.
    int next = -1;  // the character the next consecutive frame begins with; -1: none expected
    for (const THexLine& line : hexLinesOf(bytes)) {
        std::vector<std::size_t> marks;
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            if (line[i].value == 0x49 && line[i + 1].value == 0x02)
                marks.push_back(i);
        if (marks.empty()) {
            if (next < 0)
                continue;
            std::size_t from = line.size() == 8 && (line[0].value & 0xF0) == 0x20 ? 1 : 0;
            for (std::size_t i = from; i < line.size() && next < kVinLength; ++i)
                maskSerialAt(bytes, line[i], next++);
            if (next >= kVinLength)
                next = -1;
            continue;
        }
        // Messages numbered on from each other in one line: the K-line's, joined by a log.
        const auto numberAt = [&line](std::size_t mark) {
            return mark + 2 < line.size() ? line[mark + 2].value : -1;
        };
        bool numbered = false;
        for (std::size_t m = 0; m + 1 < marks.size(); ++m)
            numbered = numbered || numberAt(marks[m + 1]) == numberAt(marks[m]) + 1;
        for (std::size_t m = 0; m < marks.size(); ++m) {
            const std::size_t end = m + 1 < marks.size() ? marks[m + 1] : line.size();
            next = -1;
            if (marks[m] + 2 >= end)
                continue;
            const int number = line[marks[m] + 2].value;
            const std::size_t data = marks[m] + 3;
            const std::size_t count = end - data;
            if (!numbered && (count > 5 || (count == 3 && number == 1))) {
                // CAN: the characters run on, here or on the next lines; where an activity log
                // joined the frames, a PCI byte stands before each next seven.
                int index = 0;
                for (std::size_t i = data; i < end && index < kVinLength; ++i) {
                    const std::size_t at = i - data;
                    if (at >= 3 && (at - 3) % 8 == 0 && (line[i].value & 0xF0) == 0x20)
                        continue;
                    maskSerialAt(bytes, line[i], index++);
                }
                if (index < kVinLength && end == line.size())
                    next = index;
            } else {
                // A K-line message, perhaps cut short, its checksum after the four bytes.
                for (std::size_t j = 0; j < std::min<std::size_t>(count, 4); ++j)
                    maskSerialAt(bytes, line[data + j], (number - 1) * 4 + static_cast<int>(j) - 3);
            }
        }
    }
}

QString ChipCommandOf(const QByteArray& sent) {
    QString command;
    for (const char c : sent)
        if (static_cast<unsigned char>(c) > ' ')
            command += QChar::fromLatin1(c).toUpper();
    return command;
}

void TVinMasker::Learn(const QString& vin) {
    std::lock_guard guard(lock_);
    if (vin.size() == kVinLength && !vins_.contains(vin))
        vins_ << vin;
}

QStringList TVinMasker::Vins() const {
    std::lock_guard guard(lock_);
    return vins_;
}

QString TVinMasker::MaskLogLine(const QString& line) {
    static const QString kSent = QStringLiteral(" - S: ");
    static const QString kReply = QStringLiteral(" - R: ");
    std::lock_guard guard(lock_);
    // The time stamp stays as it is: only what follows it is a request, a reply or a note.
    qsizetype from = line.indexOf(QLatin1String(" - "));
    if (from < 0)
        return line;
    from += 3;
    const bool sent = line.mid(from - 3, kSent.size()) == kSent;
    const bool reply = line.mid(from - 3, kReply.size()) == kReply;
    if (sent || reply)
        from += 3;
    // In UTF-8 a letter beyond ASCII is bytes from 0x80 on, never taken for hex or the VIN's text.
    QByteArray text = line.mid(from).toUtf8();
    if (sent)
        lastCommand_ = ChipCommandOf(text);
    for (const QString& vin : vins_) MaskVin(text, vin);
    if (!reply)
        return line.left(from) + QString::fromUtf8(text);
    const bool vinReply = lastCommand_ == QLatin1String("0902");
    // Also a reply whose VIN the capture could not read: its serial's places.
    if (vinReply)
        MaskVinCharacters(text);
    // The log joins a reply's lines with blanks. Frames the chip printed without blanks
    // ("0:490201575657", "7E8215A5A5A314A5A33") are lines of their own again for the look for
    // the VIN; blank-separated bytes stay one line, so that a header between them is no part.
    bool unspaced = false;
    for (const QByteArray& word : text.split(' ')) unspaced = unspaced || word.size() > 3;
    if (unspaced) {
        const QByteArray before = text;
        QByteArray split = text;
        split.replace(' ', '\r');
        for (const QString& vin : vins_) MaskVin(split, vin);
        if (vinReply)
            MaskVinCharacters(split);
        for (qsizetype i = 0; i < text.size(); ++i)
            if (split[i] != before[i] && split[i] != '\r')
                text[i] = split[i];
    }
    return line.left(from) + QString::fromUtf8(text);
}
