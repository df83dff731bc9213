#include "core/TimingCore.h"

#include "core/CoreLog.h"
#include "core/EventTime.h"

TimingCore::TimingCore(TDataB &db, TDataNet &net, const StationClock &clock)
    : freeLaps(db, net, clock), race(db, clock), clock(clock)
{
}

PassingOutcome TimingCore::OnPassing(const DecoderEvent &passing, const RaceControls &controls)
{
    PassingOutcome out;
    if (!race.raceRunning && controls.autostart) {
        race.Start();
        out.raceStarted = true;
    }
    const bool marker = passing.transp == -1;
    if (marker || out.raceStarted) {
        if (const std::optional<int64_t> t = EventTimeMs(passing)) {
            // An autostarting passing lies 1 ms after the start, so that it
            // opens its racer's first lap instead of being the start itself.
            const int back = out.raceStarted ? 1 : 0;
            race.StartClock(*t - back, clock.tick() - uint32_t(back));
            out.clockStarted = true;
        } else {
            qCWarning(lcCore) << "race start at an impossible time" << passing.hours << passing.minutes
                              << passing.seconds << passing.millis << "ignored";
        }
        if (marker)
            return out; // the start marker is no lap
    }
    freeLaps.ProcessPassing(passing);
    if (!race.raceRunning)
        return out;
    bool allFinished = false;
    try {
        allFinished = race.ProcessRacePassing(passing, controls.minutes, controls.laps);
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "race crossing of" << passing.transp << "dropped:" << e.what();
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
