#pragma once
// Karts lapping a track: each has its own pace, each lap varies a little and
// now and then one is slow (traffic, a spin). Deterministic for a given seed.

#include <QRandomGenerator>

#include <cstdint>
#include <vector>

struct KartPassing {
    int32_t transponder = 0;
    int64_t atMs = 0; // since the field started
    int32_t strength = 0;
    int32_t hits = 0;
    bool batteryLow = false;
};

class KartField {
public:
    KartField(int karts, int lapMs, uint32_t seed);

    // The passings due up to elapsedMs, in time order.
    std::vector<KartPassing> Due(int64_t elapsedMs);

private:
    struct Kart {
        int32_t transponder;
        double paceMs;
        int64_t nextAtMs;
    };
    int64_t NextLapMs(const Kart &kart);

    std::vector<Kart> karts;
    QRandomGenerator random;
};
