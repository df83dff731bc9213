#pragma once
// The timing state of the lap computation and the race logic. The timing
// core holds one of each for the whole run; everything here is touched on
// the thread the core runs on, except dayRecords, which has its own lock.
//
// Times that a decoder measured are integer milliseconds on the reader's
// clock, as the passings carry them, never day fractions.

#include "codec/FeedMessages.h"
#include "codec/TimeValues.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <unordered_map>

// Free-practice state of one runner (a transponder, or a kart across the
// transponders it carried), kept by its key (Runner::Key). The table grows
// with every transponder the finish line sees: a season on one decoder
// brings thousands, and each must have its laps.
struct TransponderSlot {
    int64_t lastFinishTime = 0; // event time of the last counted finish passing; 0 = none
    int64_t lastPassTime = 0;   // event time of the last passing on a timing point
    bool lapRowOpen = false;    // the lap under way has a row (its split-1 passing opened it)
    int32_t lapCount = 0;       // laps counted for the transponder
    bool operator==(const TransponderSlot &) const = default;
};
using TransponderTable = std::unordered_map<int32_t, TransponderSlot>;

// Race state of one racer, by his runner key (his transponder, or his
// kart); every runner that crosses the line after the start is one,
// however many they are.
struct RaceSlot {
    int64_t lastCrossing = 0; // elapsed race time at the last counted crossing (his first one opens the slot)
    int32_t bestLap = NoLapYetMs;
    int32_t lapCount = 0;
    bool finished = false; // later crossings are ignored
};
using RaceTable = std::unordered_map<int32_t, RaceSlot>;

// The day's records with their lock. The list is reachable only through
// Lock(), so nobody walks it unlocked:
//     auto records = dayRecords.Lock();
//     for (const TDatiRecord &r : *records) ...
class DayRecords {
public:
    class Access {
    public:
        explicit Access(DayRecords &owner) : guard_(&owner.mutex_), list_(owner.list_) {}
        QList<TDatiRecord> &operator*() { return list_; }
        QList<TDatiRecord> *operator->() { return &list_; }

    private:
        QMutexLocker<QMutex> guard_;
        QList<TDatiRecord> &list_;
    };

    Access Lock() { return Access(*this); }

private:
    QMutex mutex_;
    QList<TDatiRecord> list_;
};

// What the core keeps between passings.
struct TimingState {
    TransponderTable transponderTable;
    RaceTable raceTable;
    DayRecords dayRecords;
    // The point whose passing opens a lap's row: 2 when a split-1 loop
    // exists, so sector times show while the kart is still on its lap.
    int32_t rowCreatingPort = 1;
    // Runners (a transponder, or minus a kart) with corrections handed to
    // the store and not back yet, how many: a passing of theirs meanwhile
    // is timed on their laps as they stood, so the store computes their laps
    // again with it, and the lap under way stays timed from it.
    std::unordered_map<int32_t, int> correctionsUnderWay;
    std::unordered_map<int32_t, bool> passedDuringCorrection;
};
