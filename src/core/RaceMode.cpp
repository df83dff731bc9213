#include "core/RaceMode.h"

#include "core/CoreLog.h"
#include "core/RacePenalties.h"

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
    crossings_.clear();
    penalties_.clear();
    checks_.clear();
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
    emit penaltiesChanged();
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
    try {
        crossings_.clear();
        for (const RaceCrossing &c : db.races.RaceCrossings())
            crossings_.push_back(c);
        penalties_ = db.races.Penalties();
        // The standings are written again from what was kept, should the
        // end of the last run have cut their writing short. A race kept by
        // an earlier version has no crossings and keeps its standings.
        if (!crossings_.empty())
            Rebuild();
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "the kept race's crossings and penalties not read:" << e.what();
    }
}

void RaceMode::KeepUnprinted(bool unprinted)
{
    db.values.WriteStationValue(UnprintedRace, unprinted ? QStringLiteral("1") : QStringLiteral("0"));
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

struct RaceMode::Step {
    enum What { Ignored, Cut, Counted, TimeUp } what = Ignored;
    RaceSlot next;            // the racer's slot once it counts
    int32_t lap = NoLapYetMs; // the lap it closed (or the cut one)
    int32_t lapsDone = 0;
    bool ending = false;      // the limit is reached with it
    std::optional<LapCheck> check;
};

Runner RaceMode::RunnerOfCrossing(const RaceCrossing &c) const
{
    return RunnerOf(db, c.transp, c.data);
}

RaceMode::Step RaceMode::Apply(const RaceCrossing &c, const Runner &runner, const RaceControls &limits,
                               const RaceTable &table, bool ending) const
{
    const int32_t n = runner.Key();
    Step step;
    const int64_t elapsed = c.raceMs;
    const bool timeUp = limits.minutes != 0 && elapsed >= int64_t(limits.minutes) * 60000;
    // Run to the clock, the race is over at the time: this crossing and
    // any later one do not count, for anybody.
    if (limits.finish == RaceFinish::AtTime && timeUp) {
        step.what = Step::TimeUp;
        return step;
    }
    const auto racer = table.find(n);
    RaceSlot next;
    bool overMaximum = false;
    if (racer != table.end()) {
        if (racer->second.finished)
            return step;
        next = racer->second;
        // His slot was taken by the crossing that opened his first lap, so
        // every later crossing closes one (also when that crossing was at
        // race time 0).
        if (elapsed > next.lastCrossing) {
            step.lap = int32_t(std::min<int64_t>(elapsed - next.lastCrossing, NoLapYetMs));
            if (step.lap < db.settings.tMinimo * 1000) {
                // Shorter than any real lap: the loop saw a kart in the
                // pit lane or a double read. Shown, never counted.
                step.what = Step::Cut;
                step.check = LapCheck{n, next.lapCount, step.lap, LapCheck::UnderMinimum};
                return step;
            }
            next.lastCrossing = elapsed;
            step.lapsDone = ++next.lapCount;
            // Longer than any timed lap (a stop in the pits, a lost
            // passing): it counts, but it is no best lap.
            overMaximum = OverMaximumLap(step.lap, db.settings.tMassimo);
            if (overMaximum)
                step.check = LapCheck{n, step.lapsDone, step.lap, LapCheck::OverMaximum};
        } else {
            next.lastCrossing = elapsed;
            step.lapsDone = ++next.lapCount;
        }
    } else {
        next.lastCrossing = elapsed;
    }
    if (!overMaximum)
        next.bestLap = std::min(next.bestLap, step.lap);
    step.ending = ending;
    if (limits.laps != 0 && step.lapsDone >= limits.laps)
        step.ending = true;
    else if (timeUp)
        step.ending = true;
    // Once the leader is through, everyone finishes at his next crossing.
    next.finished = step.ending;
    step.next = next;
    step.what = Step::Counted;
    return step;
}

void RaceMode::Commit(const Step &step, const Runner &runner, Standing &standing) const
{
    const int32_t racer = runner.Key();
    if (step.check)
        standing.checks.append(*step.check);
    switch (step.what) {
    case Step::Counted:
        standing.table[racer] = step.next;
        standing.leader = std::max(standing.leader, step.lapsDone);
        standing.ending = step.ending;
        break;
    case Step::TimeUp:
        for (auto &[number, slot] : standing.table)
            slot.finished = true;
        standing.ending = true;
        break;
    case Step::Cut:
    case Step::Ignored:
        break;
    }
}

RaceRow RaceMode::RowOf(const RaceCrossing &c, const Runner &racer, const Step &step) const
{
    // Names come with the transponder that crossed, whoever races it.
    const DriverInfo driver = db.drivers.NamesOpen() ? db.drivers.LookupDriver(c.transp) : DriverInfo{};
    // Every field of the racer's row comes from here: it is written whole,
    // to the table or, while the server is away, to the spool.
    RaceRow row;
    row.transp = c.transp;
    row.kart = racer.kart;
    row.nGiro = step.lapsDone;
    row.tempo = step.lap;
    row.tTotale = int32_t(std::min<int64_t>(c.raceMs, NoLapYetMs));
    row.data = c.data;
    row.hits = c.hits;
    row.strength = c.strength;
    row.battlow = c.battlow;
    row.trTemp = c.trTemp;
    row.trVolt = c.trVolt;
    row.nome = driver.nome;
    row.cognome = driver.cognome;
    row.categ = driver.categoria;
    row.best = step.next.bestLap;
    return row;
}

RaceRow RaceMode::Penalised(RaceRow row) const
{
    const int32_t racer = Runner{row.transp, row.kart}.Key();
    const PenalisedRace race = Penalise(racer, row.nGiro, row.tTotale.value_or(0), penalties_);
    row.nGiro = race.laps;
    if (row.tTotale)
        row.tTotale = int32_t(std::min<int64_t>(race.total, NoLapYetMs - 1));
    row.squalificato |= race.disqualified;
    row.penalita = PenaltyText(racer);
    return row;
}

bool RaceMode::ProcessRacePassing(const Passing &p, const RaceControls &limits)
{
    if (p.point != FinishLine)
        return false;
    // Until the start marker has come there is no race time to measure
    // against.
    if (!raceClockStarted || p.transp <= 0)
        return false;
    const int64_t elapsed = p.timeMs - raceStartTime;
    // Timed before the start: a passing the decoder sent late (a resend
    // after a lost connection) belongs to the practice before the race.
    if (elapsed < 0)
        return false;
    controls = limits;
    const RaceCrossing seen{p.transp, p.timeMs, elapsed, clock.now(), p.hits, p.strength,
                            p.battlow, p.trVolt, p.trTemp};
    // A kart is one racer whichever transponder it carries.
    const Runner racer = RunnerOfCrossing(seen);
    const Step step = Apply(seen, racer, limits, state.raceTable, raceEnding);

    // The crossing is kept whatever it did: a correction may make it count.
    switch (step.what) {
    case Step::Counted:
        db.journal.StoreCrossing(seen, Penalised(RowOf(seen, racer, step)),
                                 {seen.transp, step.lapsDone, step.lap, racer.kart});
        break;
    case Step::Cut:
        db.journal.StoreCutLap(seen, seen.transp, racer.kart, step.lap);
        break;
    case Step::TimeUp:
    case Step::Ignored:
        db.journal.StoreSeen(seen);
        break;
    }
    crossings_.push_back(seen);
    Standing standing{std::move(state.raceTable), leaderLaps, raceEnding, std::move(checks_)};
    Commit(step, racer, standing);
    state.raceTable = std::move(standing.table);
    leaderLaps = standing.leader;
    raceEnding = standing.ending;
    checks_ = std::move(standing.checks);
    if (step.what == Step::Counted || step.what == Step::Cut)
        emit standingsChanged();
    // A finished racer's crossing is no news.
    if (step.what == Step::Ignored)
        return false;
    return AllFinished();
}

bool RaceMode::AllFinished() const
{
    return std::all_of(state.raceTable.begin(), state.raceTable.end(),
                       [](const auto &racer) { return racer.second.finished; });
}

void RaceMode::Rebuild()
{
    std::vector<RaceCrossing> crossings = crossings_;
    if (corrections)
        corrections(crossings);
    Standing standing;
    // Rows in the order their racers first came, as the live path wrote
    // them: equal standings stay in that order.
    std::vector<int32_t> order;
    std::unordered_map<int32_t, RaceRow> rows;
    QList<RaceLapRow> laps;
    for (const RaceCrossing &c : crossings) {
        if (c.raceMs < 0)
            continue;
        const Runner racer = RunnerOfCrossing(c);
        const Step step = Apply(c, racer, controls, standing.table, standing.ending);
        if (step.what == Step::Counted) {
            if (!rows.count(racer.Key()))
                order.push_back(racer.Key());
            rows[racer.Key()] = RowOf(c, racer, step);
            laps.append({c.transp, step.lapsDone, step.lap, racer.kart});
        } else if (step.what == Step::Cut) {
            rows[racer.Key()].tempo = step.lap;
        }
        Commit(step, racer, standing);
    }
    QList<RaceRow> standings;
    for (int32_t racer : order)
        standings.append(Penalised(rows[racer]));
    db.journal.StoreStandings(standings, laps);
    state.raceTable = std::move(standing.table);
    leaderLaps = standing.leader;
    raceEnding = standing.ending;
    checks_ = std::move(standing.checks);
    emit standingsChanged();
}

RacePenalty RaceMode::AddPenalty(int32_t racer, RacePenalty::Kind kind, int32_t value, const QString &reason)
{
    RacePenalty penalty;
    penalty.racer = racer;
    penalty.kind = kind;
    penalty.value = value;
    penalty.reason = reason.left(PenaltyReasonWidth);
    penalty.data = clock.now();
    db.journal.StorePenalty(penalty);
    penalties_.append(penalty);
    RebuildAfterPenalty();
    emit penaltiesChanged();
    return penalty;
}

bool RaceMode::RemovePenalty(const QString &key)
{
    const auto it = std::find_if(penalties_.begin(), penalties_.end(),
                                 [&](const RacePenalty &p) { return p.key == key && !p.removed; });
    if (it == penalties_.end())
        return false;
    db.journal.StorePenaltyRemoved(key);
    it->removed = true;
    RebuildAfterPenalty();
    emit penaltiesChanged();
    return true;
}

void RaceMode::RebuildAfterPenalty()
{
    // The penalty is kept; should the standings not be written now, the
    // next start writes them with it.
    try {
        Rebuild();
    } catch (const StoreError &e) {
        qCWarning(lcCore) << "standings not written again after a penalty:" << e.what();
        emit crossingNotStored(QString::fromUtf8(e.what()));
    }
}

QString RaceMode::PenaltyText(const RacePenalty &p)
{
    switch (p.kind) {
    case RacePenalty::AddedTime:
        return tr("+%1 s").arg(QString::number(p.value / 1000.0, 'f', p.value % 1000 ? 1 : 0));
    case RacePenalty::LapsTaken:
        return p.value == 1 ? tr("-1 giro") : tr("-%1 giri").arg(p.value);
    case RacePenalty::StopAndGo:
        return tr("stop&go");
    case RacePenalty::Disqualified:
        return tr("squalificato");
    }
    return {};
}

QString RaceMode::PenaltyText(int32_t racer) const
{
    QStringList texts;
    for (const RacePenalty &p : penalties_)
        if (!p.removed && p.racer == racer)
            texts << PenaltyText(p);
    return texts.join(QStringLiteral(", "));
}

int RaceMode::FinishedRacers() const
{
    return int(std::count_if(state.raceTable.begin(), state.raceTable.end(),
                             [](const auto &racer) { return racer.second.finished; }));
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
    if (!raceRunning)
        return false;
    // Run to the clock the race is over at the time, on the PC clock for
    // want of a crossing; a crossing still on its way (the reader's
    // hand-over) is given a moment.
    if (controls.finish == RaceFinish::AtTime && controls.minutes != 0 && raceClockStarted &&
        ElapsedMs() >= uint32_t(controls.minutes) * 60000u + TimeUpGraceMs)
        return true;
    return closeAfterSeconds > 0 && (!onlyWhenEnding || raceEnding) &&
           uint32_t(clock.tick() - lastRacePassingTick) > uint32_t(closeAfterSeconds) * 1000;
}
