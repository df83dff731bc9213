#include "core/LapTimeText.h"

#include <QRegularExpression>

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

std::optional<int32_t> ParseLapTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(?:(?:(\\d+):)?(\\d+):)?(\\d+)(?:[.,](\\d{1,3}))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const bool hours = m.hasCaptured(1), minutes = m.hasCaptured(2);
    const qint64 h = m.captured(1).toLongLong(), min = m.captured(2).toLongLong(), s = m.captured(3).toLongLong();
    if ((minutes && s >= 60) || (hours && min >= 60) || h >= 24)
        return std::nullopt;
    const qint64 ms = m.hasCaptured(4) ? m.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong() : 0;
    const qint64 total = ((h * 60 + min) * 60 + s) * 1000 + ms;
    if (total >= 86400000)
        return std::nullopt;
    return int32_t(total);
}
