#include "core/SessionStandings.h"

#include "codec/TimeValues.h"
#include "core/FreeLaps.h"

#include <algorithm>

void SessionStandings::Reset()
{
    karts.clear();
    flag = false;
}

void SessionStandings::Crossing(const Runner &runner, int64_t timeMs, const QDateTime &at, int minimumSeconds,
                                int maximumSeconds, const DriverInfo &driver)
{
    auto kart = karts.find(runner.Key());
    if (kart == karts.end()) {
        // After the flag a kart not yet seen has nothing left to do.
        if (flag)
            return;
        Kart k;
        k.order = int(karts.size());
        k.line.transp = runner.transp;
        k.line.kart = runner.kart;
        k.line.nome = driver.nome;
        k.line.cognome = driver.cognome;
        k.line.categ = driver.categoria;
        k.lastCrossing = timeMs;
        karts.insert(runner.Key(), k);
        return;
    }
    if (kart->finished)
        return;
    kart->line.transp = runner.transp;
    if (kart->lastCrossing) {
        const int64_t lap = timeMs - *kart->lastCrossing;
        // Shorter than any real lap: a double read or the pit lane, as in
        // a race; the next lap is timed from the last counted crossing.
        if (lap > 0 && lap <= FreeLaps::RestartGapMs && !CountedLap(int32_t(lap), minimumSeconds, 0))
            return;
        // A kart parked longer than a restart gap opens a new run, as in
        // free practice.
        if (lap > 0 && lap <= FreeLaps::RestartGapMs) {
            kart->line.laps += 1;
            // A lap over the maximum (a stop, a lost passing) counts, never
            // as the session's best.
            if (CountedLap(int32_t(lap), minimumSeconds, maximumSeconds) && (!kart->line.best || lap < *kart->line.best)) {
                kart->line.best = int32_t(lap);
                kart->line.bestAt = at;
            }
        }
    }
    kart->lastCrossing = timeMs;
    if (flag)
        kart->finished = true;
}

void SessionStandings::Pit(const Runner &runner)
{
    if (const auto kart = karts.find(runner.Key()); kart != karts.end())
        kart->lastCrossing.reset();
}

void SessionStandings::ShowFlag() { flag = true; }

int SessionStandings::LeaderLaps() const
{
    int most = 0;
    for (const Kart &k : karts)
        most = std::max(most, int(k.line.laps));
    return most;
}

bool SessionStandings::AllFinished() const
{
    return flag && std::all_of(karts.begin(), karts.end(), [](const Kart &k) { return k.finished; });
}

QList<SessionResult> SessionStandings::Results() const
{
    QList<Kart> list(karts.begin(), karts.end());
    std::sort(list.begin(), list.end(), [](const Kart &a, const Kart &b) {
        if (a.line.best.has_value() != b.line.best.has_value())
            return a.line.best.has_value();
        if (a.line.best && *a.line.best != *b.line.best)
            return *a.line.best < *b.line.best;
        if (a.line.best && a.line.bestAt != b.line.bestAt)
            return a.line.bestAt < b.line.bestAt;
        return a.order < b.order;
    });
    QList<SessionResult> results;
    for (const Kart &k : list) {
        SessionResult r = k.line;
        r.pos = int32_t(results.size()) + 1;
        results.append(r);
    }
    return results;
}
