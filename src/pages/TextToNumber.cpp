#include "pages/TextToNumber.h"

#include <QCoreApplication>
#include <QLocale>
#include <limits>

#include "j1979/Helpers.h"

namespace {

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

EConvertError NotAnInteger(const QString& text) {
    return EConvertError(
        QCoreApplication::translate("Errors", "'%1' ist kein gültiger Integerwert").arg(text));
}

}  // namespace

long long TextToInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        throw NotAnInteger(text);
    // Accumulated as a negative number, so that the smallest value fits too.
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            throw NotAnInteger(text);
        const int digit = text[i].unicode() - '0';
        if (value < (std::numeric_limits<long long>::min() + digit) / 10)
            throw NotAnInteger(text);
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<long long>::min())
            throw NotAnInteger(text);
        value = -value;
    }
    return value;
}

double TextToFloat(const QString& text) {
    const auto fail = [&text] {
        return EConvertError(
            QCoreApplication::translate("Errors", "'%1' ist kein gültiger Gleitkommawert").arg(text));
    };
    QString s = text;
    while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    const QString separator = QLocale().decimalPoint();
    qsizetype i = 0;
    QString plain;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        plain += s[i++];
    int digits = 0;
    bool point = false;
    while (i < s.size()) {
        if (IsDigit(s[i])) {
            plain += s[i++];
            ++digits;
        } else if (!point && s.mid(i, separator.size()) == separator) {
            plain += QLatin1Char('.');
            i += separator.size();
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        throw fail();
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        plain += QLatin1Char('e');
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            plain += s[i++];
        int exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            plain += s[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            throw fail();
    }
    if (i != s.size())
        throw fail();
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        throw fail();
    return value;
}
