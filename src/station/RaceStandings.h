#pragma once
// The racers in the order they stand: more laps first, and among equal laps
// the one who completed them first. What the race's voice and the sheets at
// its end go by, from the race state alone (no database).

#include "core/TimingState.h"

#include <QList>

QList<int32_t> StandingsOrder(const RaceTable &racers);
