#include "app/LapGridStyle.h"

#include "codec/TimeValues.h"
#include "core/LapTimeText.h"

#include <QFontDatabase>

namespace LapGridStyle {

Weakness WeaknessOf(bool battlow, int32_t hits, int32_t strength)
{
    if (battlow)
        return Weakness::Battery;
    // With 9 hits and strength 50 the answer is Hits; with 10 hits and strength 79 it is Strength.
    if (hits >= 1 && hits <= 9)
        return Weakness::Hits;
    if (strength >= 1 && strength <= 79)
        return Weakness::Strength;
    return Weakness::None;
}

QString LapTimeText(const std::optional<int32_t> &ms, bool disabled, int tMinimo, int tMassimo)
{
    if (disabled)
        return QStringLiteral("no");
    if (!ms || *ms <= 0 || *ms == NoLapYetMs)
        return {};
    if (*ms < tMinimo * 1000)
        return QStringLiteral("cut");
    // Kept for review with its time: a stop in the pits or a lost passing.
    if (OverMaximumLap(*ms, tMassimo))
        return FormatLapTime(false, false, *ms) + QStringLiteral(" >max");
    return FormatLapTime(false, false, *ms);
}

QString SplitTimeText(const std::optional<int32_t> &ms, bool disabled)
{
    if (disabled)
        return QStringLiteral("no");
    if (!ms || *ms <= 0 || *ms == NoLapYetMs)
        return {};
    return FormatLapTime(false, false, *ms);
}

// Zero is a real count and is printed; only negative values are blank.
QString CountText(int32_t value) { return value < 0 ? QString() : QString::number(value); }

QString BatteryText(bool battlow) { return battlow ? QStringLiteral("low") : QString(); }

QFont TransponderFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(16);
    return f;
}

QFont NameFont()
{
    QFont f;
    f.setPixelSize(13);
    return f;
}

QFont LapTimeFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}

} // namespace LapGridStyle
