#pragma once
// The road of one passing on the user-interface thread, while its reader
// waits: race start (marker or autostart), free-practice lap, race crossing.

#include "core/FreeLaps.h"
#include "core/RaceMode.h"

// The race page's values at the moment of the passing.
struct RaceControls {
    int minutes = 5; // 0: no time limit
    int laps = 0;    // 0: no lap limit
    bool autostart = false;
};

// What the passing did to the race, for the window to show.
struct PassingOutcome {
    bool raceStarted = false;  // autostart
    bool clockStarted = false; // marker or autostart: the race clock runs from now
    bool raceFinished = false; // every racer has finished
    bool raceActivity = false; // a passing during the race; the automatic close waits again
};

class TimingCore {
public:
    TimingCore(TDataB &db, TDataNet &net, const StationClock &clock = {});

    PassingOutcome OnPassing(const DecoderEvent &passing, const RaceControls &controls);

    FreeLaps freeLaps;
    RaceMode race;

private:
    StationClock clock;
};
