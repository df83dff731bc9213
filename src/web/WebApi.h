#pragma once
// The read-only questions the web answers from the store: laps of a day or
// of one driver, the best laps, the race standings; each as JSON or, with
// ".csv" on the path, as a download. Parameters are checked before any
// query runs: a bad one is a 400 with a message that says which.
//
//     GET /api/laps[.csv]?date=2026-05-17&transp=12   (or name=Rossi)
//     GET /api/best[.csv]?date=2026-05-17
//     GET /api/race[.csv]
//     GET /api/session      the current session of the day's schedule
//     GET /api/board        the big-screen board's session, standings and bests

#include "core/RaceMode.h"
#include "core/TimingCore.h"
#include "station/ScheduleRunner.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <functional>

class DriverStore;
class LapStore;
class RaceStore;
class StationRuntime;

// The race as the timing side last told it: a value, so the web never
// reaches into the timing core from its own thread.
struct WebRace {
    RaceMode::State state = RaceMode::State::Stopped;
    bool clockStarted = false;
    int64_t elapsedMs = 0; // when it was taken
    int64_t takenAtMs = 0; // SteadyMs() then
    RaceControls controls;
    int32_t leaderLaps = 0;
    // Race time now: a running clock goes on from when it was taken.
    int64_t ElapsedNow() const;
    static int64_t SteadyMs();
};

// The current session as the timing side last told it; its clock goes on
// from when it was taken, like the race's.
struct WebSession {
    SessionStatus status;
    int64_t takenAtMs = 0; // WebRace::SteadyMs() then
};

// What the web knows of the station besides its tables.
struct WebContext {
    std::function<QDateTime()> now;
    int minimumLapMs = 0;
    int maximumLapSeconds = 0; // 0: none
    bool onlyRegistered = false;
    WebRace race;
    WebSession session;
};

// The current session for the pages, the one place the board and the
// phones read it from (/api/session, and the live messages of type
// "session" and the snapshot's "session"); null when the day has none:
//   {"name": "Qualifica", "kind": "qualifying", "state": "running",
//    "minutes": 10, "laps": 0, "elapsedMs": 61234, "remainingMs": 538766,
//    "leaderLaps": 3, "pauseLeftMs": null, "next": "Gara 1",
//    "standings": [{"pos": 1, "transp": 12, "kart": 0, "name": "Rossi Mario",
//                   "laps": 3, "best": "1:02.345", "gap": ""}]}
// kind: practice, qualifying, race; state: pending, waiting, running,
// ending (the flag is out), done, skipped. remainingMs is null without a
// time limit; standings are a race's in /api/race.
QJsonValue SessionJson(const WebSession &session);
// Taken on the station's own thread.
WebContext StationWebContext(StationRuntime &runtime);

struct WebReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QString fileName; // set: a download under this name
    static WebReply Json(const QJsonObject &o, int status = 200);
    static WebReply Error(int status, const QString &message);
};

class WebApi {
public:
    static constexpr int MaxNameLength = 64;
    static constexpr int32_t MaxTransponder = 99999999;
    // Best laps of the day on the board: as many as a TV shows in a column.
    static constexpr int BoardDayBest = 10;

    // Reads laps, races and drivers (of whatever connection they are on)
    // with what context says at the time of each request.
    WebApi(LapStore &laps, RaceStore &races, DriverStore &drivers, const WebContext &context)
        : laps(laps), races(races), drivers(drivers), context(context)
    {
    }

    // path starts with "/api/"; a path the API does not know is a 404.
    WebReply Get(const QString &path, const QUrlQuery &query);

    // The race as the pages show it: state, clock, what is left, standings.
    QJsonObject Race();

private:
    WebReply Laps(const QUrlQuery &query, bool csv);
    WebReply Best(const QUrlQuery &query, bool csv);
    WebReply RaceReply(bool csv);
    QJsonObject RaceJson(const QList<RaceRow> &rows);
    QJsonObject Board();
    int MinimumLapMs() const { return context.minimumLapMs; }

    LapStore &laps;
    RaceStore &races;
    DriverStore &drivers;
    const WebContext &context;
};
