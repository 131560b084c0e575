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

// Each row reads its input exactly: every character must be a digit of the
// row's base (a blank is no zero) and the value must fit 64 bits. When it is
// not, error says why, for the user, and the outputs are empty, so that
// nothing shows a value the input does not hold.

// "Bin to ->": Integer and Hex of the binary input.
struct TBinaryRow {
    QString integer;
    QString hex;
    QString error;
};
// "Integer to ->": Hex and Binary of the decimal input.
struct TIntegerRow {
    QString hex;
    QString binary;
    QString error;
};
// "Hex to ->": Integer and Binary of the hex input, and the bits the 32 boxes show.
struct THexRow {
    QString integer;
    QString binary;
    std::uint32_t boxes = 0;
    QString error;
};

// The Binary outputs have 32 digits, more when the value is wider (all its
// digits: a value of 2^32 is never shown as 32 zeros); Hex outputs at least 8.
// An empty binary input is 0 (Integer "0", Hex 00000000); an empty integer or
// hex input shows "0" twice.
TBinaryRow ConvertBinary(const QString& input);
TIntegerRow ConvertInteger(const QString& input);
// Lower-case digits are hex digits as well.
THexRow ConvertHex(const QString& input);

// The bit of the hex row's value that box cb<box> (1 to 32) shows: cb1 to cb8
// are bits 7 down to 0, cb9 to cb16 bits 15 down to 8, and so on.
int ConverterBoxBit(int box);
