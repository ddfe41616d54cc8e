#include "Clock.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace varnholt {

namespace {
std::function<TLocalDateTime()>& ClockOverride() {
    static std::function<TLocalDateTime()> Override;
    return Override;
}
std::string& SeparatorOverride() {
    static std::string Override;
    return Override;
}
} // namespace

TLocalDateTime CurrentLocalDateTime() {
    if (ClockOverride())
        return ClockOverride()();
    const auto Now = std::chrono::system_clock::now();
    const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch());
    const std::time_t Seconds = static_cast<std::time_t>(Ms.count() / 1000);
    std::tm Local{};
    ::localtime_r(&Seconds, &Local);
    return {Local.tm_year + 1900,
            Local.tm_mon + 1,
            Local.tm_mday,
            Local.tm_hour,
            Local.tm_min,
            Local.tm_sec,
            static_cast<int>(Ms.count() % 1000)};
}

void SetClockForTesting(std::function<TLocalDateTime()> Clock) {
    ClockOverride() = std::move(Clock);
}

double DateTimeToSerial(const TLocalDateTime& M) {
    // Days from 30 December 1899 by the proleptic Gregorian calendar.
    const int Y = M.Year - (M.Month <= 2 ? 1 : 0);
    const int Era = Y / 400;
    const int YearOfEra = Y - Era * 400;
    const int DayOfYear = (153 * (M.Month + (M.Month > 2 ? -3 : 9)) + 2) / 5 + M.Day - 1;
    const int DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    const long DaysSinceUnixEpoch = static_cast<long>(Era) * 146097 + DayOfEra - 719468;
    const long DaysSince1899 = DaysSinceUnixEpoch + 25569;
    const double Time =
        (M.Hour * 3600000.0 + M.Minute * 60000.0 + M.Second * 1000.0 + M.Millisecond) / 86400000.0;
    return static_cast<double>(DaysSince1899) + Time;
}

std::string DecimalSeparator() {
    if (!SeparatorOverride().empty())
        return SeparatorOverride();
    std::string Separator = ".";
    if (locale_t User = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
        const char* Radix = ::nl_langinfo_l(RADIXCHAR, User);
        if (Radix != nullptr && *Radix != '\0')
            Separator = Radix;
        ::freelocale(User);
    }
    return Separator;
}

void SetDecimalSeparatorForTesting(const std::string& Separator) {
    SeparatorOverride() = Separator;
}

std::string FloatToStrGeneral(double Value, const std::string& Separator) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.15g", Value);
    std::string Text = Buffer;
    const auto Point = Text.find('.');
    if (Point != std::string::npos)
        Text.replace(Point, 1, Separator);
    return Text;
}

} // namespace varnholt
