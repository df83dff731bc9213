#pragma once
// The timing state that the lap computation, the race logic and the lap feed
// share. TDataB holds one of each for the whole run; everything here is
// touched on the user-interface thread only, except dayRecords, which the
// feed reads under its lock.
//
// Times that a decoder measured are integer milliseconds on the reader's
// session clock (hours not reduced modulo 24), never day fractions.

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

#include <array>
#include <cstdint>

// The lap computation tracks at most this many transponders: a fixed array
// searched from slot 0, so a passing costs no allocation and no query.
constexpr int TransponderSlots = 2000;

// The lap feed keeps the last laps in a ring this long.
constexpr int FeedRingSize = 15;

// 23:59:59.999: a race lap or best time that does not exist yet; shown blank.
constexpr int32_t NoLapYetMs = 86399999;

// Free-practice state of one transponder.
struct TransponderSlot {
    int32_t transponder = 0;  // 0 = free slot
    int64_t lastFinishTime = 0; // event time of the last counted finish passing; 0 = none
    int64_t lastPassTime = 0;   // event time of the last passing on a timing point
    int32_t lapRowIdx = 0;      // idx of the lap row the lap under way is written to
    int32_t lapCount = 0;       // laps counted for the transponder
};
using TransponderTable = std::array<TransponderSlot, TransponderSlots>;

// Race state of one racer.
struct RaceSlot {
    int32_t transponder = 0;  // 0 = free slot
    int64_t lastCrossing = 0; // elapsed race time at the last counted crossing; 0 = none
    int32_t bestLap = NoLapYetMs;
    int32_t lapCount = 0;
    bool finished = false; // later crossings are ignored
};
using RaceTable = std::array<RaceSlot, TransponderSlots>;

// One lap or pit passing prepared for the lap feed.
struct FeedLap {
    int32_t transponder = 0;
    int32_t lapNumber = 0; // 0 for a pit passing
    QDateTime stamp;       // PC time the row was stored; DayFractionFromDateTime gives the wire value
    int32_t lapTime = 0;   // milliseconds; 0 for a pit passing
    QString driverName;    // "cognome nome", or the transponder number when neither is known
    float speed = 0.0f;    // km/h
};
using FeedLapRing = std::array<FeedLap, FeedRingSize>;

// Best lap of the day of one category.
struct TDatiRecord {
    int32_t bestTime = 0; // milliseconds
    QString driverName;   // "cognome nome"
    QString category;
};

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
