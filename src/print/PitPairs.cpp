#include "print/PitPairs.h"

QList<PitPair> PairPitPassings(const QList<PitPassing> &passings)
{
    QList<PitPair> pairs;
    qsizetype i = 0;
    if (!passings.isEmpty() && passings.first().tipo == 1)
        ++i;
    int64_t total = 0;
    while (i < passings.size()) {
        PitPair pair;
        for (int taken = 0; taken < 2 && i < passings.size(); ++taken, ++i) {
            const PitPassing &p = passings[i];
            if (p.tipo == 1)
                pair.pitIn = p.data;
            else if (p.tipo == 2)
                pair.pitOut = p.data;
            // A partial needs both ends: a pit in with no pit out before it
            // is no time spent in the lane.
            if (pair.pitIn && pair.pitOut && *pair.pitIn >= *pair.pitOut && !pair.partialMs) {
                pair.partialMs = pair.pitOut->msecsTo(*pair.pitIn);
                total += *pair.partialMs;
            }
        }
        pair.totalMs = total;
        pairs.append(pair);
    }
    return pairs;
}
