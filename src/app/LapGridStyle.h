#pragma once
// How every lap grid turns values into text and colours: one set of rules
// for the lap pages and the race standings, so a disabled transponder or a
// weak reading looks the same everywhere.

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>

namespace LapGridStyle {

// The window's palette for cells.
inline const QColor PAN_meglio{128, 255, 128};  // "Giro Migliore"
inline const QColor PAN_err{253, 82, 57};       // "Segnale Basso"
inline const QColor PAN_warning{255, 223, 223}; // "Attenzione"
inline const QColor PAN_orange{255, 128, 64};

// What makes a row suspect; the first that applies wins.
enum class Weakness { None, Battery, Hits, Strength };
// Values of 0 or below were not reported by the decoder and warn of nothing.
Weakness WeaknessOf(bool battlow, int32_t hits, int32_t strength);

// A lap time: "no" for a disabled transponder, blank for no lap, "cut" under
// the minimum lap time (tMinimo seconds; pass 0 where laps are never cut),
// the time marked " >max" over the maximum (tMassimo seconds, 0: none).
QString LapTimeText(const std::optional<int32_t> &ms, bool disabled, int tMinimo, int tMassimo);
// A split time: "no" for a disabled transponder, blank when missing.
QString SplitTimeText(const std::optional<int32_t> &ms, bool disabled);
// Hits and strength: manual pit rows store -1, shown blank.
QString CountText(int32_t value);
QString BatteryText(bool battlow);

// The transponder number: fixed pitch, 16 px; names 13 px; lap times bold
// in fixed pitch so the digits line up down the column.
QFont TransponderFont();
QFont NameFont();
QFont LapTimeFont();

} // namespace LapGridStyle
