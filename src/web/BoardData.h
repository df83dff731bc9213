#pragma once
// The big-screen board of the waiting area asks one question (GET
// /api/board) whenever its live socket tells of a lap, a change of the
// records or of the race: which session the track runs, its standings, the
// newest lap and the day's best laps. This file answers it from rows the web
// has read.
//
// Which session is current is decided here, in CurrentSession, and nowhere
// else: the day's schedule's session once one has begun; without one, a race
// while one runs, and its results until the karts go out for free laps
// again; otherwise free practice, the laps since the track was last quiet.

#include "station/ScheduleRunner.h"
#include "store/LapStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>

#include <optional>

// A practice is over once nobody has crossed the line for this long: rental
// sessions are minutes apart, the time to change drivers. Karts going back
// to the pits after a race are the race's until the same time has passed
// since its last crossing.
constexpr int64_t BoardQuietMs = 3 * 60 * 1000;

struct BoardSession {
    enum class Kind { Practice, Race };
    Kind kind = Kind::Practice;
    QString kindName = QStringLiteral("practice"); // or "qualifying", "race"
    QString title = QStringLiteral("Free practice");
    // Karts on track or a race under way; when false the board shows its
    // rotation of pages, the session's standings among them as results.
    bool running = false;
    // A practice's laps, newest first; the day's, for a race.
    QList<LapRow> laps;
    // A practice or qualifying of the schedule: its standings as the
    // schedule keeps them (none while they have nobody and it runs: the
    // board ranks its laps then).
    std::optional<QList<SessionResult>> scheduled;
    int64_t startsInMs = -1; // the schedule's next session starts by itself in
};

// dayLaps: the day's rows the web shows, newest first; schedule: the day's
// current session; raceOn: a race is running or ending; raceEnd: the newest
// crossing of a race kept from today.
BoardSession CurrentSession(const QList<LapRow> &dayLaps, const SessionStatus &schedule, bool raceOn,
                            const std::optional<QDateTime> &raceEnd, const QDateTime &now);

// The schedule's standings of a practice or qualifying, as PracticeStandings
// gives them, each kart's last lap taken from laps.
QJsonArray ScheduledStandings(const QList<SessionResult> &results, const QList<LapRow> &laps, int minimumLapMs);

// Each kart of a practice, fastest best lap first (karts without a lap that
// counts last): position, who, laps, best, last and the gap to the fastest.
QJsonArray PracticeStandings(const QList<LapRow> &laps, int minimumLapMs);

// The newest lap of the list as LapJson, marked best when it is its kart's
// best of dayLaps; null when the list has no lap. A kart is its number
// where the track names karts, else its transponder.
QJsonValue NewestLap(const QList<LapRow> &laps, const QList<LapRow> &dayLaps, int minimumLapMs);

// best: each transponder's best lap of the day, fastest first (ties listed
// twice); the first count karts, once each.
QJsonArray DayBest(const QList<LapRow> &best, int count);
