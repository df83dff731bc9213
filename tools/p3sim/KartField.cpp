#include "KartField.h"

#include <algorithm>

KartField::KartField(int count, int lapMs, uint32_t seed) : random(seed)
{
    // The karts cross the line for the first time one after the other, a
    // moment apart, so that every one shows up within the first seconds.
    const int64_t gapMs = std::max<int64_t>(1, std::min<int64_t>(lapMs / (count + 1), 500));
    for (int i = 0; i < count; ++i) {
        const double pace = lapMs * (0.94 + 0.12 * random.generateDouble());
        karts.push_back(Kart{1001 + i, pace, gapMs * (i + 1)});
    }
}

int64_t KartField::NextLapMs(const Kart &kart)
{
    double lap = kart.paceMs * (0.98 + 0.04 * random.generateDouble());
    if (random.bounded(20) == 0)
        lap *= 1.15;
    return std::max<int64_t>(1, int64_t(lap));
}

std::vector<KartPassing> KartField::Due(int64_t elapsedMs)
{
    std::vector<KartPassing> due;
    for (;;) {
        auto next = std::min_element(karts.begin(), karts.end(),
                                     [](const Kart &a, const Kart &b) { return a.nextAtMs < b.nextAtMs; });
        if (next == karts.end() || next->nextAtMs > elapsedMs)
            return due;
        // The last kart of the field runs on a tired battery.
        due.push_back(KartPassing{next->transponder, next->nextAtMs, 120 + int32_t(random.bounded(60)),
                                  20 + int32_t(random.bounded(40)), next == karts.end() - 1});
        next->nextAtMs += NextLapMs(*next);
    }
}
