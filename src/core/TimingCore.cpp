#include "core/TimingCore.h"

#include "core/CoreLog.h"
#include "store/StoreError.h"

// The class declares state ahead of freeLaps and race, so it exists before both keep a reference
// to it and outlives them.
TimingCore::TimingCore(TDataB &db, const StationClock &clock)
    : freeLaps(db, state, clock), race(db, state, clock), db(db), clock(clock)
{
}

PassingOutcome TimingCore::OnPassing(const Passing &passing, const RaceControls &controls)
{
    PassingOutcome out;
    // A finished race nobody printed yet keeps its results: autostart waits
    // for the print or for the operator's next start.
    if (!race.raceRunning && controls.autostart && !race.resultsKept) {
        race.Start();
        out.raceStarted = true;
    }
    const bool marker = passing.IsStartMarker();
    if (marker || out.raceStarted) {
        // An autostarting passing lies 1 ms after the start, so that it
        // opens its racer's first lap instead of being the start itself.
        const int back = out.raceStarted ? 1 : 0;
        race.StartClock(passing.timeMs - back, clock.tick() - uint32_t(back));
        out.clockStarted = true;
        if (marker)
            return out; // the start marker is no lap
    }
    freeLaps.ProcessPassing(passing);
    if (!race.raceRunning)
        return out;
    bool allFinished = false;
    try {
        allFinished = race.ProcessRacePassing(passing, controls);
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "race crossing of" << passing.transp << "not stored:" << e.what();
        emit race.crossingNotStored(QString::fromUtf8(e.what()));
    }
    if (allFinished) {
        race.Stop();
        out.raceFinished = true;
    } else {
        race.lastRacePassingTick = clock.tick();
        out.raceActivity = true;
    }
    return out;
}

void TimingCore::RefreshLapCounts(int32_t transp)
{
    try {
        TakeLapCounts(transp, transp == -1 || transp == 0 ? db.journal.LapTotals() : QList<LapTotal>{});
    } catch (const StoreError &e) {
        qCWarning(lcCore) << "lap counters not refreshed:" << e.what();
    }
}

void TimingCore::TakeLapCounts(int32_t transp, const QList<LapTotal> &totals)
{
    TransponderTable &table = state.transponderTable;
    if (transp == -1) {
        table.clear();
        for (const LapTotal &t : totals) {
            TransponderSlot &slot = table[Runner{t.transp, t.kart}.Key()];
            slot.lapCount = t.totale;
            // The lap under way across a restart is timed from the
            // last finish, where the decoder's clock went on meanwhile.
            if (freeLaps.clockOutlivesRestart)
                slot.lastFinishTime = slot.lastPassTime = t.lastFinish.value_or(0);
        }
    } else if (transp == 0) {
        for (auto &[number, slot] : table)
            slot.lapCount = 0;
        for (const LapTotal &t : totals)
            if (const auto known = table.find(Runner{t.transp, t.kart}.Key()); known != table.end())
                known->second.lapCount = t.totale;
    } else if (const auto known = table.find(transp); known != table.end()) {
        known->second.lapCount = 0;
    }
}

void TimingCore::CorrectionUnderWay(const QList<int32_t> &runners)
{
    for (const int32_t r : runners)
        ++state.correctionsUnderWay[r];
}

void TimingCore::FollowCorrection(const CorrectionOutcome &outcome)
{
    for (const CorrectionOutcome::Transponder &t : outcome.transponders) {
        const bool passedMeanwhile = state.passedDuringCorrection.count(t.transp) > 0;
        if (const auto waiting = state.correctionsUnderWay.find(t.transp);
            waiting != state.correctionsUnderWay.end() && --waiting->second <= 0) {
            state.correctionsUnderWay.erase(waiting);
            state.passedDuringCorrection.erase(t.transp);
        }
        const auto known = state.transponderTable.find(t.transp);
        if (known == state.transponderTable.end() || t.lapCount < 0)
            continue; // its next passing starts a run, as for any new transponder
        TransponderSlot &slot = known->second;
        slot.lapCount = t.lapCount;
        if (slot.lastFinishTime != 0 && !passedMeanwhile) {
            // A split loop passed since the line keeps its sector.
            if (slot.lastPassTime == slot.lastFinishTime)
                slot.lastPassTime += t.lastCrossingShiftMs;
            slot.lastFinishTime += t.lastCrossingShiftMs;
        }
    }
}

void TimingCore::LoadDayRecords()
{
    try {
        TakeDayRecords(db.laps.Q_loadRecord(db.Now().date(), db.settings.tMinimo, db.settings.tMassimo, freeLaps.onlyRegistered));
    } catch (const StoreError &e) {
        qCWarning(lcCore) << "day records not loaded:" << e.what();
    }
}

void TimingCore::TakeDayRecords(const QList<LapRow> &rows)
{
    auto records = state.dayRecords.Lock();
    records->clear();
    for (const LapRow &r : rows) {
        if (r.cognome.isEmpty() && r.nome.isEmpty())
            continue;
        records->append({r.tempo.value_or(0), r.cognome + QLatin1Char(' ') + r.nome, r.categ});
    }
}
