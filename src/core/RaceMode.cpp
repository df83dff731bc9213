#include "core/RaceMode.h"

#include "core/CoreLog.h"
#include "core/EventTime.h"

#include <algorithm>

RaceMode::RaceMode(TDataB &db, const StationClock &clock, QObject *parent)
    : QObject(parent), db(db), clock(clock)
{
}

void RaceMode::ResetRace()
{
    if (db.settings.client)
        return;
    db.raceTable.fill(RaceSlot{});
    leaderLaps = 0;
    raceEnding = false;
    raceClockStarted = false;
    try {
        db.ResetRaceTables();
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "race tables could not be emptied:" << e.what();
        emit resetFailed(QString::fromUtf8(e.what()));
    }
    emit standingsChanged();
}

void RaceMode::Start()
{
    ResetRace();
    raceRunning = true;
}

void RaceMode::StartClock(int64_t startTime, uint32_t startTick)
{
    raceStartTime = startTime;
    raceStartTick = startTick;
    raceClockStarted = true;
}

bool RaceMode::ProcessRacePassing(const DecoderEvent &p, int minutes, int laps)
{
    if (p.point != 1)
        return false;
    const int32_t n = p.transp;
    const std::optional<int64_t> t = EventTimeMs(p);
    // Until the start marker has come there is no race time to measure
    // against; a crossing without a valid time has none either.
    if (!raceClockStarted || !t || n <= 0)
        return false;
    const int64_t elapsed = *t - raceStartTime;
    int32_t lap = NoLapYetMs;
    int32_t lapsDone = 0;

    RaceSlot *s = FindSlot(n);
    if (s) {
        if (s->finished)
            return false;
        if (elapsed > s->lastCrossing) {
            if (s->lastCrossing == 0) {
                s->lastCrossing = elapsed; // opens his first lap
            } else {
                lap = int32_t(std::min<int64_t>(elapsed - s->lastCrossing, NoLapYetMs));
                if (lap < db.settings.tMinimo * 1000) {
                    // Shorter than any real lap: the loop saw a kart in the
                    // pit lane or a double read. Shown, never counted.
                    SaveCutLap(n, lap);
                    return false;
                }
                s->lastCrossing = elapsed;
                lapsDone = ++s->lapCount;
                leaderLaps = std::max(leaderLaps, lapsDone);
            }
        } else {
            s->lastCrossing = elapsed;
            lapsDone = ++s->lapCount;
            leaderLaps = std::max(leaderLaps, lapsDone);
        }
    } else {
        s = FindSlot(0);
        if (!s)
            return false; // the race is full; he is not a racer
        *s = RaceSlot{};
        s->transponder = n;
        s->lastCrossing = elapsed;
    }

    const DriverInfo driver = db.NamesOpen() ? db.LookupDriver(n) : DriverInfo{};
    RaceRow row = db.FindRaceRow(n).value_or(RaceRow{});
    row.transp = n;
    row.nGiro = lapsDone;
    row.tempo = lap;
    row.tTotale = int32_t(std::clamp<int64_t>(elapsed, 0, NoLapYetMs));
    row.data = clock.now();
    row.hits = p.hits;
    row.strength = p.strength;
    row.battlow = p.battlow;
    row.trTemp = p.trTemp;
    row.trVolt = p.trVolt;
    row.nome = driver.nome;
    row.cognome = driver.cognome;
    row.categ = driver.categoria;
    s->bestLap = std::min(s->bestLap, lap);
    row.best = s->bestLap;
    db.SaveRaceRow(row);
    try {
        db.AppendRaceLap(RaceLapRow{n, lapsDone, lap});
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "race lap" << lapsDone << "of" << n << "not recorded:" << e.what();
    }
    emit standingsChanged();

    if (laps != 0 && lapsDone >= laps)
        raceEnding = true;
    else if (minutes != 0 && elapsed >= int64_t(minutes) * 60000)
        raceEnding = true;
    // Once the leader is through, everyone finishes at his next crossing.
    s->finished = raceEnding;

    return std::all_of(db.raceTable.begin(), db.raceTable.end(),
                       [](const RaceSlot &r) { return r.transponder == 0 || r.finished; });
}

void RaceMode::SaveCutLap(int32_t transp, int32_t lap)
{
    RaceRow row = db.FindRaceRow(transp).value_or(RaceRow{});
    row.transp = transp;
    row.tempo = lap;
    db.SaveRaceRow(row);
    emit standingsChanged();
}

RaceMode::State RaceMode::RaceState() const
{
    if (!raceRunning)
        return State::Stopped;
    return raceEnding ? State::Ending : State::Running;
}

uint32_t RaceMode::ElapsedMs() const
{
    return raceClockStarted ? uint32_t(clock.tick() - raceStartTick) : 0;
}

bool RaceMode::AutoCloseDue(int closeAfterSeconds, bool onlyWhenEnding) const
{
    return closeAfterSeconds > 0 && (!onlyWhenEnding || raceEnding) && raceRunning &&
           uint32_t(clock.tick() - lastRacePassingTick) > uint32_t(closeAfterSeconds) * 1000;
}

RaceSlot *RaceMode::FindSlot(int32_t transp)
{
    for (RaceSlot &s : db.raceTable)
        if (s.transponder == transp)
            return &s;
    return nullptr;
}
