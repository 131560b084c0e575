// The conversions the dashboard applies to the value texts of the polling
// thread, with the run time's conversion errors for a text that is no number.
#pragma once

#include <QString>

// Leading blanks, an optional sign, decimal digits and nothing else ("  750",
// "-40"); raises EConvertError "'<text>' ist kein gültiger Integerwert".
long long TextToInt(const QString& text);
// Leading and trailing blanks around an optional sign, digits with at most one
// decimal separator of the current-data texts (the default QLocale's) and an
// optional exponent; raises EConvertError "'<text>' ist kein gültiger
// Gleitkommawert".
double TextToFloat(const QString& text);
