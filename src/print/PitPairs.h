#pragma once
// A driver's time in the pit lane: each pit out paired with the pit in that
// follows it, the time between them and the running total.

#include <QDateTime>
#include <QList>

#include <cstdint>
#include <optional>

struct PitPassing {
    int16_t tipo = 0; // 1 pit in, 2 pit out
    QDateTime data;
};

struct PitPair {
    std::optional<QDateTime> pitIn;
    std::optional<QDateTime> pitOut;
    std::optional<int64_t> partialMs; // only when both ends are there
    int64_t totalMs = 0;              // of this pair and every earlier one
};

// passings oldest first. A leading pit in belongs to a stop that began
// before the sheet's laps and is skipped; then each pair is read from at most
// two passings, so the sequence in, out, in, out, in gives (out 1, in 2) and
// (out 2, in 3), and a trailing pit out stands alone.
QList<PitPair> PairPitPassings(const QList<PitPassing> &passings);
