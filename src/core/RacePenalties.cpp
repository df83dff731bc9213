#include "core/RacePenalties.h"

#include <algorithm>

PenalisedRace Penalise(int32_t racer, int32_t laps, int64_t total, const QList<RacePenalty> &penalties)
{
    PenalisedRace race{laps, total, false};
    for (const RacePenalty &p : penalties) {
        if (p.removed || p.racer != racer)
            continue;
        switch (p.kind) {
        case RacePenalty::AddedTime:
            race.total += p.value;
            break;
        case RacePenalty::LapsTaken:
            race.laps = std::max(0, race.laps - p.value);
            break;
        case RacePenalty::Disqualified:
            race.disqualified = true;
            break;
        case RacePenalty::StopAndGo:
            break;
        }
    }
    return race;
}
