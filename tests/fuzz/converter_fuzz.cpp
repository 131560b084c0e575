// The number converter of the terminal page without its widgets: any text as
// typed or pasted into each of its three fields, and every character of it
// through the fields' key filters. A crash, an error beside an output, an
// output without its value, or a value that does not read back the same in
// the other two bases is a finding.
//
// Input: the bytes as UTF-8 and, for text no keyboard gives, as UTF-16.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/NumberConverter.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

// The value the integer output names; outputs are whole digits of their base.
std::uint64_t ValueOf(const QString& text, int base) {
    bool ok = false;
    const std::uint64_t value = text.toULongLong(&ok, base);
    Check(ok, "an output reads as a number of its base");
    return value;
}

void Convert(const QString& input) {
    const TBinaryRow bin = ConvertBinary(input);
    Check(bin.error.isEmpty() != (bin.integer.isEmpty() && bin.hex.isEmpty()),
          "binary: an error or the outputs");
    if (bin.error.isEmpty()) {
        Check(bin.hex.size() >= 8, "binary: eight hex digits at least");
        Check(ValueOf(bin.hex, 16) == ValueOf(bin.integer, 10), "binary: the same value twice");
    }
    const TIntegerRow dec = ConvertInteger(input);
    Check(dec.error.isEmpty() != (dec.hex.isEmpty() && dec.binary.isEmpty()),
          "integer: an error or the outputs");
    if (dec.error.isEmpty() && !input.isEmpty()) {
        Check(dec.binary.size() >= 32, "integer: 32 binary digits at least");
        const std::uint64_t value = ValueOf(dec.hex, 16);
        Check(value == ValueOf(dec.binary, 2), "integer: the same value twice");
        Check(value == ValueOf(input, 10), "integer: the value typed");
        // Back through the other rows.
        const TBinaryRow again = ConvertBinary(dec.binary);
        Check(again.error.isEmpty() && ValueOf(again.integer, 10) == value, "integer: binary reads back");
        const THexRow hexAgain = ConvertHex(dec.hex);
        Check(hexAgain.error.isEmpty() && ValueOf(hexAgain.integer, 10) == value, "integer: hex reads back");
        Check(hexAgain.boxes == static_cast<std::uint32_t>(value), "integer: the boxes show the low 32 bits");
    }
    const THexRow hex = ConvertHex(input);
    Check(hex.error.isEmpty() != (hex.integer.isEmpty() && hex.binary.isEmpty()),
          "hex: an error or the outputs");
    Check(hex.error.isEmpty() || hex.boxes == 0, "hex: no boxes beside an error");
    if (hex.error.isEmpty() && !input.isEmpty()) {
        const std::uint64_t value = ValueOf(hex.integer, 10);
        Check(value == ValueOf(hex.binary, 2), "hex: the same value twice");
        Check(value == ValueOf(input, 16), "hex: the value typed");
    }
    // What the key filters let through is a digit of the field's base.
    for (const TConverterField field :
         {TConverterField::Binary, TConverterField::Integer, TConverterField::Hex}) {
        QString typed;
        for (const QChar key : input) {
            const QChar c = ConverterKey(field, key, typed.size());
            if (c.isNull() || c == kBackspace) {
                if (c == kBackspace)
                    typed.chop(1);
                continue;
            }
            typed.append(c);
        }
        Check(typed.size() <= ConverterLimit(field), "a field within its limit");
        const QString error = field == TConverterField::Binary    ? ConvertBinary(typed).error
                              : field == TConverterField::Integer ? ConvertInteger(typed).error
                                                                  : ConvertHex(typed).error;
        // Ten decimal digits and eight hex digits fit 64 bits: what the keys
        // let in always converts.
        Check(error.isEmpty(), "what the keys let in converts");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    Convert(QString::fromUtf8(bytes, static_cast<qsizetype>(size)));
    std::u16string wide(size / 2, u'\0');
    std::memcpy(wide.data(), bytes, wide.size() * 2);
    Convert(QString::fromStdU16String(wide));
    static bool boxesChecked = false;
    if (!boxesChecked) {
        std::uint32_t seen = 0;
        for (int box = 1; box <= 32; ++box) {
            const int bit = ConverterBoxBit(box);
            Check(bit >= 0 && bit < 32, "a box shows a bit");
            seen |= 1u << bit;
        }
        Check(seen == 0xFFFFFFFFu, "every bit has its box");
        boxesChecked = true;
    }
    return 0;
}
