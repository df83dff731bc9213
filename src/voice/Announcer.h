#pragma once
// What the voice announces, from what the station times: a new best lap of
// the day, the race leader on his last lap, the winner, the podium. It
// listens to the timing core's signals on the station's thread and only
// looks at the timing state (no database, no engine), so a passing costs it
// next to nothing; the speaking is the Speaker's, on its own thread.
//
// Off unless the settings turn it on (voce); the karts in voceEsclusi (kart
// numbers where the track names karts, transponders elsewhere) are never
// named in a lap or a winner's call (the podium names everybody but the
// disqualified). The race's order counts its penalties.
//
// The last lap: in a race over laps, the leader's crossing that leaves him
// one lap to go; in a race over minutes, the leader's crossing after which
// one more lap as long as his last one would reach the time.

#include "codec/FeedMessages.h"
#include "core/Runner.h"
#include "voice/Announcement.h"

#include <QObject>

#include <set>
#include <unordered_map>

class StationRuntime;
struct Passing;
struct PassingOutcome;

class Announcer : public QObject {
    Q_OBJECT
public:
    explicit Announcer(StationRuntime &runtime, QObject *parent = nullptr);

    // "12, 15 20": the numbers in the text; anything else is ignored.
    static std::set<int32_t> MutedKarts(const QString &voceEsclusi);

signals:
    // Only while the voice is on.
    void announced(const Announcement &a);

private:
    void OnDayRecord(const QList<TDatiRecord> &records, int index);
    void OnLap(const FeedLap &lap);
    void OnRacePhase();
    void OnPassing(const Passing &passing);
    void Announce(Announcement a);
    bool Silent(int32_t subject) const;
    QString Driver(const Runner &runner) const;
    VoiceLanguage Language() const;

    StationRuntime &runtime;
    std::optional<TDatiRecord> newRecord; // set by a record, said with its lap
    struct RacerSeen {
        int32_t laps = 0;
        int64_t lastCrossing = 0;
        bool finished = false;
    };
    std::unordered_map<int32_t, RacerSeen> racers; // by runner key, as the last crossing left them
    bool raceOn = false;
    bool lastLapCalled = false;
    bool winnerCalled = false;
};
