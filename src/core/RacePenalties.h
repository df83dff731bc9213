#pragma once
// What the penalties in force make of a racer's race: the laps one took
// away, the time one added, a disqualification (a stop-and-go is served on
// the track and only noted). The one rule behind the standings, the printed
// results, the web's race view, the voice and the sheets at a race's end.

#include "store/RaceStore.h"

struct PenalisedRace {
    int32_t laps = 0;
    int64_t total = 0; // ms of race time at his last crossing
    bool disqualified = false;
};

// racer: his Runner::Key.
PenalisedRace Penalise(int32_t racer, int32_t laps, int64_t total, const QList<RacePenalty> &penalties);
