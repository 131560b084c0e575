#include "j1979/NumberFormat.h"

#include <QLocale>
#include <algorithm>

// The formulas multiply by constants such as 0.3922 or 0.7812 that have no
// exact binary form, so a value meant as 98.05 arrives as 98.04999999...
// Rounding the shortest decimal text that reads back as the same double rounds
// the number the formula means, not its binary neighbour.
static QString RoundDecimalText(double value, int decimals, bool& negative) {
    negative = value < 0;
    QString digits = QString::number(negative ? -value : value, 'f', QLocale::FloatingPointShortest);
    qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? digits : digits.left(point);
    QString fracPart = point < 0 ? QString() : digits.mid(point + 1);

    const bool roundUp = fracPart.size() > decimals && fracPart.at(decimals) >= QLatin1Char('5');
    fracPart = fracPart.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    QString all = intPart + fracPart;
    if (roundUp) {
        qsizetype i = all.size() - 1;
        for (; i >= 0; --i) {
            if (all[i] == QLatin1Char('9')) {
                all[i] = QLatin1Char('0');
            } else {
                all[i] = QChar(all[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            all.prepend(QLatin1Char('1'));
        }
    }
    if (std::all_of(all.cbegin(), all.cend(), [](QChar c) { return c == QLatin1Char('0'); })) {
        negative = false;  // no "-0.0"
    }
    intPart = all.left(all.size() - decimals);
    fracPart = all.right(decimals);
    return decimals > 0 ? intPart + QLatin1Char('.') + fracPart : intPart;
}

QString FormatFixed(double value, int width, int decimals) {
    bool negative = false;
    QString text = RoundDecimalText(value, decimals, negative);
    if (decimals > 0) {
        text.replace(text.size() - decimals - 1, 1, QLocale().decimalPoint());
    }
    if (negative) {
        text.prepend(QLatin1Char('-'));
    }
    return text.rightJustified(width, QLatin1Char(' '));
}

QString FormatInt(long long value) {
    return QString::number(value);
}
