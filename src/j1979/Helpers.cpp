#include "j1979/Helpers.h"

#include <QCoreApplication>

EConvertError::EConvertError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

EConvertError EConvertError::InvalidInteger(const QString& hexText) {
    return EConvertError(
        QCoreApplication::translate("Errors", "'%1' ist kein gültiger Integerwert").arg(hexText));
}

bool IsBitSet(std::int32_t value, unsigned bit) {
    return ((static_cast<std::uint32_t>(value) >> (bit & 31u)) & 1u) != 0;
}

std::int64_t HexToInt(const QString& text) {
    if (text.isEmpty()) {
        throw EConvertError::InvalidInteger(QStringLiteral("$"));
    }
    std::uint64_t result = 0;
    int significant = 0;
    for (const QChar c : text) {
        int digit;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            digit = u - u'0';
        } else if (u >= u'A' && u <= u'F') {
            digit = u - u'A' + 10;
        } else if (u >= u'a' && u <= u'f') {
            digit = u - u'a' + 10;
        } else {
            throw EConvertError::InvalidInteger(QLatin1Char('$') + text);
        }
        // Counting starts at the first nonzero digit, so leading zeros never overflow: "00"
        // followed by 16 digits still converts, while a 17th significant digit raises.
        if (significant > 0 || digit != 0) {
            ++significant;
        }
        if (significant > 16) {
            throw EConvertError::InvalidInteger(QLatin1Char('$') + text);
        }
        result = (result << 4) | static_cast<std::uint64_t>(digit);
    }
    return static_cast<std::int64_t>(result);
}

QString IntToBin(std::int32_t value, int highBit) {
    QString text;
    if (highBit >= 0) {
        text.reserve(highBit + 1);
    }
    for (int bit = highBit; bit >= 0; --bit) {
        text.append(IsBitSet(value, static_cast<unsigned>(bit)) ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return text;
}

std::int64_t BinToInt(const QString& text) {
    std::uint64_t result = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Distance from the right end, so "101" gives 4 + 1 = 5. The test p < 64 must come before
        // the shift, which is undefined from 64 on.
        const qsizetype p = n - 1 - i;
        if (p < 64 && text.at(i) == QLatin1Char('1')) {
            result |= std::uint64_t{1} << p;
        }
    }
    return static_cast<std::int64_t>(result);
}

int HexGroupAt(const QString& reply, int pos, int count) {
    const QString group = reply.mid(pos - 1, count);
    if (group.size() < count) {
        throw EConvertError::InvalidInteger(QLatin1Char('$') + group);
    }
    return static_cast<int>(HexToInt(group));
}

bool AnswerEndsAt(const QString& reply, qsizetype pos, const QString& code) {
    // Both sides are clipped to what is left of the reply. With code "410C" a cut "41" still
    // matches, and at the very end two empty texts compare equal.
    const QString next = reply.mid(pos, code.size());
    return next == code.left(next.size()) || next.startsWith(QStringLiteral("7F"));
}
