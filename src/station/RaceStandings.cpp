#include "station/RaceStandings.h"

#include <algorithm>
#include <tuple>

QList<int32_t> StandingsOrder(const RaceTable &racers)
{
    QList<int32_t> order;
    order.reserve(qsizetype(racers.size()));
    for (const auto &[transp, slot] : racers)
        order.append(transp);
    // The transponder last, so that a dead heat always comes out the same.
    std::sort(order.begin(), order.end(), [&racers](int32_t a, int32_t b) {
        const RaceSlot &x = racers.at(a);
        const RaceSlot &y = racers.at(b);
        return std::tuple(-x.lapCount, x.lastCrossing, a) < std::tuple(-y.lapCount, y.lastCrossing, b);
    });
    return order;
}

Runner RunnerOfKey(const TDataB &db, int32_t key, const QDateTime &when)
{
    if (key >= 0)
        return {key, 0};
    return {db.karts.TransponderAt(-key, when).value_or(0), -key};
}
