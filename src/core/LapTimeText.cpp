/*
 * Splits a millisecond count into clock fields by whole-number division and prints no larger unit
 * than the time needs.
 */
#include "core/LapTimeText.h"

QString FormatLapTime(bool alwaysMinutes, bool hundredths, int64_t ms)
{
    const int64_t days = ms / 86400000;
    const int64_t ofDay = ms % 86400000;
    const int h = int(ofDay / 3600000);
    const int m = int(ofDay / 60000 % 60);
    const int s = int(ofDay / 1000 % 60);
    const int milli = int(ofDay % 1000);

    QString text;
    if (h != 0 || days != 0)
        text = QString::asprintf("%lld:%02d:%02d", static_cast<long long>(days * 24 + h), m, s);
    else if (m != 0 || alwaysMinutes)
        text = QString::asprintf("%d:%02d", m, s);
    else
        text = QString::asprintf("%02d", s);
    // Digits are cut, not rounded: 59129 ms gives 59.12 in hundredths and 59.129 otherwise.
    return text + (hundredths ? QString::asprintf(".%02d", milli / 10) : QString::asprintf(".%03d", milli));
}
