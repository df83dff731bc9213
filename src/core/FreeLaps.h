#pragma once
// Free practice: every passing becomes lap-table rows. A finish passing
// closes the transponder's lap, the split loops fill the sector times of the
// lap under way, the pit loops leave pit rows; every finish passing goes to
// the lap feed and may set the day's record of its category.

#include "core/StationClock.h"
#include "decoders/DecoderEvent.h"
#include "store/DataBase.h"

#include <QObject>

#include <array>

class TDataNet;

class FreeLaps : public QObject {
    Q_OBJECT
public:
    // A finish passing longer than this after the previous one opens a new
    // run instead of a lap: the kart was parked, not lapping.
    static constexpr int64_t RestartGapMs = 15 * 60 * 1000;
    // The driver names are read again this often, so that names entered at
    // another station reach the lap rows.
    static constexpr uint32_t NamesRefreshMs = 6 * 60 * 1000;

    FreeLaps(TDataB &db, TDataNet &net, const StationClock &clock, QObject *parent = nullptr);

    // Never raises: a passing that fails is logged and dropped, rows already
    // written stay.
    void ProcessPassing(const DecoderEvent &passing);

    // Which detection points have a decoder (index point - 1): a split point
    // means the finish row also gets the last sector.
    std::array<bool, 5> pointConfigured{};
    // "Solo Iscritti": only registered drivers reach the feed and the records.
    bool onlyRegistered = false;

signals:
    void transponderSeen(int point, int transponder);
    // A new transponder's finish passing found all slots taken.
    void transponderMemoryFull();
    // A lap-table row was appended or changed (idx tells which).
    void lapRowWritten(const LapRow &row);

private:
    void Process(const DecoderEvent &p);
    void StorePitPassing(const DecoderEvent &p, int16_t tipo);
    DriverInfo Driver(int point, int32_t transp);
    void PublishLap(int32_t transp, int32_t lapNo, int32_t lap, const DriverInfo &driver, const QDateTime &now);
    void PublishFeedEntry(const FeedLap &entry);
    TransponderSlot *FindSlot(int32_t transp);
    int32_t Append(LapRow &row);
    void Update(const LapRow &row);

    TDataB &db;
    TDataNet &net;
    StationClock clock;
    bool namesRefreshStarted = false;
    uint32_t namesRefreshTick = 0;
};

// Average speed in km/h of a lap of lapMs over lunghezza metres, in single
// precision the way scoreboards have always shown it; 0 for no lap time.
float LapSpeed(int lunghezza, int32_t lapMs);
// "cognome nome", or the transponder number when the driver is unknown.
QString FeedDriverName(const DriverInfo &driver, int32_t transp);
