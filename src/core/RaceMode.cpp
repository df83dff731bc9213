#include "core/RaceMode.h"

#include "core/CoreLog.h"

#include <algorithm>

RaceMode::RaceMode(TDataB &db, TimingState &state, const StationClock &clock, QObject *parent)
    : QObject(parent), db(db), state(state), clock(clock)
{
    connect(&db.journal, &LapJournal::raceWritten, this, &RaceMode::standingsChanged);
    connect(&db.journal, &LapJournal::crossingNotStored, this, &RaceMode::crossingNotStored);
    connect(&db.journal, &LapJournal::raceResetNotStored, this, &RaceMode::resetFailed);
}

void RaceMode::ResetRace()
{
    if (db.settings.client)
        return;
    state.raceTable.clear();
    leaderLaps = 0;
    raceEnding = false;
    raceClockStarted = false;
    try {
        db.journal.ResetRace();
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "race tables could not be emptied:" << e.what();
        emit resetFailed(QString::fromUtf8(e.what()));
    }
    emit standingsChanged();
}

namespace {
// The station value that outlives the run: "1" from a race's start until its
// results are printed.
const QString UnprintedRace = QStringLiteral("garaNonStampata");
} // namespace

void RaceMode::ResumeAtStart()
{
    if (db.settings.client)
        return;
    bool unprinted = false;
    try {
        unprinted = db.values.ReadStationValue(UnprintedRace, QStringLiteral("0")) == QLatin1String("1") &&
                    !db.races.RaceRows(RaceOrder::ByLaps).isEmpty();
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "race results of the last run not read:" << e.what();
    }
    if (!unprinted) {
        ResetRace();
        return;
    }
    qCInfo(lcCore) << "the results of the last race are kept until they are printed";
    resultsKept = true;
}

void RaceMode::KeepUnprinted(bool unprinted)
{
    // F9 and the print: on the store's queries thread, never waited for.
    db.queries.Ask(
        nullptr,
        [value = unprinted ? QStringLiteral("1") : QStringLiteral("0")](StoreReader &r) {
            r.values.WriteStationValue(UnprintedRace, value);
        },
        [] {}, {}, 0);
}

void RaceMode::Start()
{
    ResetRace();
    raceRunning = true;
    resultsKept = false;
    KeepUnprinted(true);
    emit phaseChanged();
}

void RaceMode::ResultsPrinted()
{
    resultsKept = false;
    // Standings printed while the race runs are not its results yet.
    if (!raceRunning)
        KeepUnprinted(false);
}

void RaceMode::Stop()
{
    raceRunning = false;
    resultsKept = !state.raceTable.empty();
    emit phaseChanged();
}

void RaceMode::StartClock(int64_t startTime, uint32_t startTick)
{
    raceStartTime = startTime;
    raceStartTick = startTick;
    raceClockStarted = true;
    emit phaseChanged();
}

bool RaceMode::ProcessRacePassing(const Passing &p, int minutes, int laps)
{
    if (p.point != FinishLine)
        return false;
    const int32_t n = p.transp;
    // Until the start marker has come there is no race time to measure
    // against.
    if (!raceClockStarted || n <= 0)
        return false;
    const int64_t elapsed = p.timeMs - raceStartTime;
    // Timed before the start: a passing the decoder sent late (a resend
    // after a lost connection) belongs to the practice before the race.
    if (elapsed < 0)
        return false;
    int32_t lap = NoLapYetMs;
    int32_t lapsDone = 0;
    const QDateTime now = clock.now();
    // A kart is one racer whichever transponder it carries.
    const Runner runner = RunnerOf(db, n, now);

    // What the racer's state becomes once his crossing is stored.
    const auto racer = state.raceTable.find(runner.Key());
    RaceSlot next;
    if (racer != state.raceTable.end()) {
        if (racer->second.finished)
            return false;
        next = racer->second;
        // His slot was taken by the crossing that opened his first lap, so
        // every later crossing closes one (also when that crossing was at
        // race time 0).
        if (elapsed > next.lastCrossing) {
            lap = int32_t(std::min<int64_t>(elapsed - next.lastCrossing, NoLapYetMs));
            if (lap < db.settings.tMinimo * 1000) {
                // Shorter than any real lap: the loop saw a kart in the
                // pit lane or a double read. Shown, never counted.
                SaveCutLap(runner, lap);
                return false;
            }
            next.lastCrossing = elapsed;
            lapsDone = ++next.lapCount;
        } else {
            next.lastCrossing = elapsed;
            lapsDone = ++next.lapCount;
        }
    } else {
        next.lastCrossing = elapsed;
    }

    const DriverInfo driver = db.drivers.NamesOpen() ? db.drivers.LookupDriver(n) : DriverInfo{};
    next.bestLap = std::min(next.bestLap, lap);
    bool ending = raceEnding;
    if (laps != 0 && lapsDone >= laps)
        ending = true;
    else if (minutes != 0 && elapsed >= int64_t(minutes) * 60000)
        ending = true;
    // Once the leader is through, everyone finishes at his next crossing.
    next.finished = ending;

    // Every field of the racer's row comes from here: it is written whole,
    // to the table or, while the server is away, to the spool.
    RaceRow row;
    row.transp = n;
    row.kart = runner.kart;
    row.nGiro = lapsDone;
    row.tempo = lap;
    row.tTotale = int32_t(std::min<int64_t>(elapsed, NoLapYetMs));
    row.data = now;
    row.hits = p.hits;
    row.strength = p.strength;
    row.battlow = p.battlow;
    row.trTemp = p.trTemp;
    row.trVolt = p.trVolt;
    row.nome = driver.nome;
    row.cognome = driver.cognome;
    row.categ = driver.categoria;
    row.best = next.bestLap;
    db.journal.StoreCrossing(row);

    state.raceTable[runner.Key()] = next;
    leaderLaps = std::max(leaderLaps, lapsDone);
    raceEnding = ending;
    emit standingsChanged();

    return std::all_of(state.raceTable.begin(), state.raceTable.end(),
                       [](const auto &racer) { return racer.second.finished; });
}

void RaceMode::SaveCutLap(const Runner &runner, int32_t lap)
{
    db.journal.StoreCutLap(runner.transp, runner.kart, lap);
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
