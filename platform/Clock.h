// The local clock and the user's number format.
#pragma once

#include <functional>
#include <string>

namespace varnholt {

struct TLocalDateTime {
    int Year, Month, Day, Hour, Minute, Second, Millisecond;
};

// The current local date and time, to the millisecond.
TLocalDateTime CurrentLocalDateTime();
// Tests fix the clock with this; an empty function restores the real one.
void SetClockForTesting(std::function<TLocalDateTime()> Clock);

// Days since 30 December 1899, plus the time of day as a fraction of a day.
double DateTimeToSerial(const TLocalDateTime& Moment);

// The decimal separator of the user's locale settings (LC_ALL, LC_NUMERIC, LANG).
std::string DecimalSeparator();
// Tests fix the separator with this; an empty text restores the user's.
void SetDecimalSeparatorForTesting(const std::string& Separator);

// The general number format: at most 15 significant digits, rounded, trailing zeros and a
// trailing separator dropped, no exponent for ordinary magnitudes.
std::string FloatToStrGeneral(double Value, const std::string& Separator);

} // namespace varnholt
