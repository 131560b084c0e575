// Value texts of the current-data items: fixed-point numbers as the "%W.Df"
// formats of the item table write them, in the user's regional settings.
#pragma once

#include <QString>

// At least width characters, blank-padded on the left, never cut; decimals
// places, halves rounded away from zero; the decimal separator of the default
// QLocale (the user's regional settings unless a test sets another).
QString FormatFixed(double value, int width, int decimals);

// "%d": decimal, minus sign when negative, no padding.
QString FormatInt(long long value);
