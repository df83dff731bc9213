#pragma once
// Lap and race rows as the web hands them out: JSON objects for the pages and
// the API, CSV lines for downloads. Every time goes out twice, as text in the
// station's lap-time form and as integer milliseconds, so a spreadsheet and
// a program both read it without parsing the other's form.

#include "store/LapStore.h"
#include "store/RaceStore.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

// "cognome nome", or the transponder number when neither is known.
QString WebDriverName(const QString &cognome, const QString &nome, int32_t transp);

// "lap", "pitIn" or "pitOut".
QString LapKind(int16_t tipo);

// A row the pages show: what the lap grids show (not a run's opening row,
// without a time), and what the lap feed shows (not a disabled transponder,
// not an unregistered driver's lap when only registered ones count).
bool WebShows(const LapRow &row, bool disabled, bool onlyRegistered);

// The kart that carried the transponder as "kart"; no field for a
// transponder no kart carried.
void PutKart(QJsonObject &o, int32_t kart);

// A stored time worth showing: not empty, not zero, not a lap under way.
std::optional<int32_t> ShownTime(const std::optional<int32_t> &ms);

// best: this is the transponder's best lap of the day; a lap under
// minimumLapMs is marked cut (kept, never counted as best).
QJsonObject LapJson(const LapRow &row, int minimumLapMs, bool best);

// One racer of the standings, with the gap to the leader and the interval
// to the racer ahead ("+1.234", or "+2 L" when laps behind).
struct RaceStanding {
    RaceRow row;
    int position = 0;
    QString gap;
    QString interval;
    QList<RacePenalty> penalties; // in force
};
// How far one is behind another: "+1.234", or "+2 L" when laps behind.
QString BehindText(int laps, int64_t ms);
// rows in race order (most laps, then least total time, the disqualified
// last and without a gap), each with his penalties in force.
QList<RaceStanding> RaceStandings(const QList<RaceRow> &rows, const QList<RacePenalty> &penalties = {});
QJsonObject RaceStandingJson(const RaceStanding &s, int minimumLapMs);

// RFC 4180: fields with a comma, quote or line break are quoted.
QByteArray CsvLine(const QStringList &fields);
// A text from the database that a spreadsheet would run as a formula
// (=, +, -, @ first) gets a leading apostrophe.
QString CsvText(const QString &text);
QByteArray LapsCsv(const QList<LapRow> &rows, int minimumLapMs);
QByteArray RaceCsv(const QList<RaceStanding> &standings, int minimumLapMs);

// Every row as LapJson, each runner's best lap of the list marked (a
// kart's across the transponders it carried). A row of a kart carries its
// number as "kart".
QJsonArray LapsJson(const QList<LapRow> &rows, int minimumLapMs);
