// Conversions the decoders use to cut numbers and bits out of ELM reply texts,
// and the conversion error a malformed reply raises.
#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

// The run time's integer conversion error; the message names the text as it
// was handed to the conversion, "$" prefix included.
class EConvertError : public std::runtime_error {
  public:
    explicit EConvertError(const QString& message);
    QString Message() const { return message_; }
    // "'$<text>' ist kein gültiger Integerwert"
    static EConvertError InvalidInteger(const QString& hexText);

  private:
    QString message_;
};

// Only the low five bits of bit count, as the 32-bit shift of the run time does.
bool IsBitSet(std::int32_t value, unsigned bit);

// Text read as hexadecimal digits, nothing else allowed; raises EConvertError.
// Up to 16 significant digits; the sixteenth wraps into the sign bit as a
// 64-bit conversion does, and more digits overflow (EConvertError).
std::int64_t HexToInt(const QString& text);

// HighBit + 1 characters "0"/"1" from bit HighBit down to bit 0.
QString IntToBin(std::int32_t value, int highBit);

// Every "1" counts 2^distance-from-end; any other character counts 0. Bits of
// 64 and above fall off, so a text of more than 64 characters keeps its last 64.
std::int64_t BinToInt(const QString& text);

// The hex group of count characters at the 1-based position pos of reply.
// A group that the reply does not hold in full raises EConvertError with the
// part that is there, as the conversion of a cut reply must not yield a number.
int HexGroupAt(const QString& reply, int pos, int count = 2);

// Whether one ECU's answer ends at the 0-based position pos of reply: the reply
// ends there (perhaps inside the next header, when it was cut short), or the
// next answer begins, code again from a second ECU or a negative response.
bool AnswerEndsAt(const QString& reply, qsizetype pos, const QString& code);
