#include "station/RaceStandings.h"

#include "core/RacePenalties.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// A racer's place, the penalties in force applied.
struct Place {
    int32_t key = 0;
    bool disqualified = false;
    int32_t laps = 0;
    int64_t total = 0;
    bool operator<(const Place &o) const
    {
        // The key last, so that a dead heat always comes out the same.
        return std::tuple(disqualified, -laps, total, key) < std::tuple(o.disqualified, -o.laps, o.total, o.key);
    }
};

std::vector<Place> Places(const RaceTable &racers, const QList<RacePenalty> &penalties)
{
    std::vector<Place> places;
    places.reserve(racers.size());
    for (const auto &[key, slot] : racers) {
        const PenalisedRace race = Penalise(key, slot.lapCount, slot.lastCrossing, penalties);
        places.push_back({key, race.disqualified, race.laps, race.total});
    }
    return places;
}

} // namespace

QList<int32_t> StandingsOrder(const RaceTable &racers, const QList<RacePenalty> &penalties)
{
    std::vector<Place> places = Places(racers, penalties);
    std::sort(places.begin(), places.end());
    QList<int32_t> order;
    order.reserve(qsizetype(places.size()));
    for (const Place &p : places)
        order.append(p.key);
    return order;
}

int32_t StandingsLeader(const RaceTable &racers, const QList<RacePenalty> &penalties)
{
    const std::vector<Place> places = Places(racers, penalties);
    const auto first = std::min_element(places.begin(), places.end());
    return first == places.end() ? 0 : first->key;
}

bool Disqualified(int32_t key, const QList<RacePenalty> &penalties)
{
    return Penalise(key, 0, 0, penalties).disqualified;
}

Runner RunnerOfKey(const TDataB &db, int32_t key, const QDateTime &when)
{
    if (key >= 0)
        return {key, 0};
    return {db.karts.TransponderAt(-key, when).value_or(0), -key};
}
