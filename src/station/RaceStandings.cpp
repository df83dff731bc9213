#include "station/RaceStandings.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {
// The key last, so that a dead heat always comes out the same.
using Racer = std::pair<int32_t, RaceSlot>;
bool StandsBefore(const Racer &a, const Racer &b)
{
    return std::tuple(-a.second.lapCount, a.second.lastCrossing, a.first) <
           std::tuple(-b.second.lapCount, b.second.lastCrossing, b.first);
}
} // namespace

QList<int32_t> StandingsOrder(const RaceTable &racers)
{
    std::vector<Racer> sorted(racers.begin(), racers.end());
    std::sort(sorted.begin(), sorted.end(), StandsBefore);
    QList<int32_t> order;
    order.reserve(qsizetype(sorted.size()));
    for (const auto &racer : sorted)
        order.append(racer.first);
    return order;
}

int32_t StandingsLeader(const RaceTable &racers)
{
    const auto first = std::min_element(racers.begin(), racers.end(),
                                        [](const auto &a, const auto &b) { return StandsBefore(a, b); });
    return first == racers.end() ? 0 : first->first;
}

Runner RunnerOfKey(const TDataB &db, int32_t key, const QDateTime &when)
{
    if (key >= 0)
        return {key, 0};
    return {db.karts.TransponderAt(-key, when).value_or(0), -key};
}
