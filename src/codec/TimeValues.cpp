/*
 * Converts between integer milliseconds and day fractions, and between milliseconds and QTime,
 * with whole days counted from DayZero.
 */
#include "codec/TimeValues.h"

#include <cmath>

namespace {
constexpr double MsPerDay = 86400000.0;
const QDate DayZero(1899, 12, 30);
} // namespace

double DayFractionFromMs(int64_t ms)
{
    return double(ms) / MsPerDay;
}

int64_t MsFromDayFraction(double days)
{
    return int64_t(std::llround(days * MsPerDay));
}

double DayFractionFromDateTime(const QDateTime &t)
{
    const double days = double(DayZero.daysTo(t.date()));
    return days + DayFractionFromMs(t.time().msecsSinceStartOfDay());
}

QDateTime DateTimeFromDayFraction(double days)
{
    const int64_t ms = MsFromDayFraction(days);
    // Rounds down to the earlier day, because plain division rounds toward zero: -1 ms gives whole
    // = -1 and rest = 86399999, which keeps the time of day in range before DayZero too.
    const int64_t whole = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const int64_t rest = ms - whole * 86400000;
    return QDateTime(DayZero.addDays(whole), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

QTime TimeFromMs(int32_t ms)
{
    if (ms < 0 || ms >= 86400000)
        return QTime();
    return QTime::fromMSecsSinceStartOfDay(ms);
}

int32_t MsFromTime(const QTime &t)
{
    return t.isValid() ? t.msecsSinceStartOfDay() : -1;
}
