#include "text/Windows1252.h"

#include <array>

namespace {

// 0x80 to 0x9F are where the code page differs from Latin-1.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte for one UTF-16 unit, or 0 when the code page has none.
char EncodeUnit(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    if (c >= 0x80 && c <= 0x9F)
        return 0;  // C1 controls: only the unassigned bytes decode to them
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return 0;
}

}  // namespace

namespace Windows1252 {

QChar decodeByte(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

QString decode(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) text.append(decodeByte(static_cast<unsigned char>(c)));
    return text;
}

QByteArray encode(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            bytes.append('?');
            continue;
        }
        const char byte = EncodeUnit(c.unicode());
        bytes.append(byte != 0 || c.unicode() == 0 ? byte : '?');
    }
    return bytes;
}

bool canEncode(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() != 0 && EncodeUnit(c.unicode()) == 0)
            return false;
    return true;
}

QString safe(QStringView text) {
    return decode(encode(text));
}

}  // namespace Windows1252
