#pragma once
// The racers in the order they stand, as the printed results have them:
// the disqualified last, then more laps first (less the laps a penalty took)
// and among equal laps the one who completed them first (with the time a
// penalty added). What the race's voice and the sheets at its end go by,
// from the race state alone (no database).

#include "core/Runner.h"
#include "core/TimingState.h"
#include "store/RaceStore.h"

#include <QList>

// The runner keys (Runner::Key) of the race table in standing order.
QList<int32_t> StandingsOrder(const RaceTable &racers, const QList<RacePenalty> &penalties);
// The first of them, without ordering the rest; 0 for an empty race.
int32_t StandingsLeader(const RaceTable &racers, const QList<RacePenalty> &penalties);
// A penalty in force disqualified the racer.
bool Disqualified(int32_t key, const QList<RacePenalty> &penalties);

// The runner of a key at when: a kart with the transponder it carries then
// (0 when none), or a transponder of its own.
Runner RunnerOfKey(const TDataB &db, int32_t key, const QDateTime &when);
