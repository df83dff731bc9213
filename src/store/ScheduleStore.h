#pragma once
// The day's schedule of sessions (scheduleFree) and the results each
// session left (sessionResultsFree), both the station's own. Every query
// raises StoreError on failure.

#include "store/StoreTable.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

enum class SessionKind { Practice = 0, Qualifying = 1, Race = 2 };
enum class SessionState { Pending = 0, Waiting = 1, Running = 2, Ending = 3, Done = 4, Skipped = 5 };

// The texts the web and the pages' scripts use: "practice", "running" ...
QString SessionKindName(SessionKind kind);
QString SessionStateName(SessionState state);

struct ScheduledSession {
    int32_t idx = 0; // its row; 0 until stored
    QString name;
    SessionKind kind = SessionKind::Practice;
    int minutes = 10; // 0: no time limit
    int laps = 0;     // 0: no lap limit
    // Who takes part: kart numbers where the track names its karts, else
    // transponders; empty: every one that crosses.
    QList<int32_t> entrants;
    // Starts by itself pauseSeconds after the previous session is done.
    bool startsItself = false;
    int pauseSeconds = 0;
    // A race's grid: the qualifying session it comes from (its idx, 0: none)
    // and how many of the fastest start in reverse order (0: none, -1: all).
    int32_t gridFrom = 0;
    int reversedTop = 0;
    // A race's starting order (as entrants are named), built from
    // gridFrom's results.
    QList<int32_t> grid;
    SessionState state = SessionState::Pending;
    QDateTime started; // PC time
    QDateTime ended;

    bool Active() const { return state == SessionState::Running || state == SessionState::Ending; }
    // kart: the kart the transponder is in, 0 for none.
    bool TakesPart(int32_t transp, int32_t kart) const
    {
        return entrants.isEmpty() || entrants.contains(kart > 0 ? kart : transp);
    }
};

// One kart's line in a session's results, in finishing order.
struct SessionResult {
    int32_t pos = 0;
    int32_t transp = 0; // the last he crossed with
    int32_t kart = 0;   // 0: a transponder of its own
    QString nome, cognome, categ;
    int32_t laps = 0;
    std::optional<int32_t> best;  // ms
    QDateTime bestAt;             // when he set it
    std::optional<int32_t> total; // race time at his last crossing (a race)
    // As entrants and grids name him.
    int32_t Number() const { return kart > 0 ? kart : transp; }
};

// "1001, 1002": the text form of a list of transponders, and back; false
// in *ok for a word that is no transponder number.
QString TransponderListText(const QList<int32_t> &list);
QList<int32_t> ParseTransponderList(const QString &text, bool *ok = nullptr);

class ScheduleStore : public StoreTable {
public:
    QList<ScheduledSession> Sessions();
    // The whole day's list as edited, in one transaction: rows kept are
    // written, new ones get their idx, rows left out go with their results.
    void SaveSchedule(QList<ScheduledSession> &sessions);
    // A session's state, times and grid.
    void SaveState(const ScheduledSession &session);
    // The session's results replace those it had, in one transaction.
    void SaveResults(int32_t session, const QList<SessionResult> &results);
    QList<SessionResult> Results(int32_t session);
};
