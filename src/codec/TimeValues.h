#pragma once
// The one place where milliseconds meet day fractions. The core computes in
// integer milliseconds; a day fraction (days since 30 December 1899, time of
// day as the fraction) exists only where a table or a wire format wants one.

#include <QDateTime>
#include <QTime>

#include <cstdint>

// 23:59:59.999: a race lap or best time that does not exist yet; shown blank.
constexpr int32_t NoLapYetMs = 86399999;

// A pass of a second or less is a loop reading one transponder twice.
constexpr int32_t DoubleReadMs = 1000;
// Longer than the maximum lap time (seconds, 0: none): a stop in the pits or
// a lost passing. Kept and shown, marked, never a best lap.
constexpr bool OverMaximumLap(int32_t ms, int maximumSeconds)
{
    return maximumSeconds > 0 && ms > maximumSeconds * 1000;
}
// A lap that counts for the best laps and the day's records: longer than a
// double read, not cut (under the minimum lap time, in seconds) and not over
// the maximum. The limits themselves count.
constexpr bool CountedLap(int32_t ms, int minimumSeconds, int maximumSeconds)
{
    return ms > DoubleReadMs && ms >= minimumSeconds * 1000 && !OverMaximumLap(ms, maximumSeconds) &&
           ms != NoLapYetMs;
}

// A finish crossing longer than this after the previous one opens a new run
// instead of a lap: the kart was parked, not lapping.
constexpr int64_t RunRestartGapMs = 15 * 60 * 1000;

double DayFractionFromMs(int64_t ms);
int64_t MsFromDayFraction(double days); // rounded to the nearest millisecond

// Local date and time <-> day count since 30 December 1899.
double DayFractionFromDateTime(const QDateTime &t);
QDateTime DateTimeFromDayFraction(double days);

// A duration below one day <-> time of day; ms outside 0..86399999 gives an
// invalid QTime.
QTime TimeFromMs(int32_t ms);
int32_t MsFromTime(const QTime &t); // -1 for an invalid time
