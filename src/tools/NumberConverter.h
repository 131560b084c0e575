// The number converter of the terminal page without its widgets: the key
// filters of the three input fields, the conversion of each row and which bit
// each of the 32 "Byte 1-4" boxes shows. The page only wires these to its fields.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

enum class TConverterField { Binary, Integer, Hex };

// Backspace as the key filters see it; it always passes.
inline constexpr QChar kBackspace = QChar(u'\b');

// How many characters a field takes from the keyboard: 32, 10 and 8.
qsizetype ConverterLimit(TConverterField field);

// The character that reaches the field when key is typed into a field that
// holds fieldLength characters, or a null QChar when the key is discarded.
// Lower-case hex digits come back upper-case.
QChar ConverterKey(TConverterField field, QChar key, qsizetype fieldLength);

// "Bin to ->": Integer and Hex of the binary input.
struct TBinaryRow {
    QString integer;
    QString hex;
};
// "Integer to ->": Hex and Binary of the decimal input.
struct TIntegerRow {
    QString hex;
    QString binary;
};
// "Hex to ->": Integer and Binary of the hex input, and the bits the 32 boxes show.
struct THexRow {
    QString integer;
    QString binary;
    std::uint32_t boxes = 0;
};

// Every "1" counts, any other character counts 0, so pasted text never fails;
// of a value wider than 64 bits the low 64 are shown (the value modulo 2^64).
TBinaryRow ConvertBinary(const QString& input);
// Digits, perhaps with blanks around them and a "+" in front, up to
// 18446744073709551615; anything else raises EConvertError with the text.
TIntegerRow ConvertInteger(const QString& input);
// Hex digits only, up to 16 significant ones; anything else raises
// EConvertError with the "$"-prefixed text.
THexRow ConvertHex(const QString& input);

// The bit of the hex row's value that box cb<box> (1 to 32) shows: cb1 to cb8
// are bits 7 down to 0, cb9 to cb16 bits 15 down to 8, and so on.
int ConverterBoxBit(int box);
