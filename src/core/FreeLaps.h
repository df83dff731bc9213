#pragma once
// Free practice: every passing becomes lap-table rows. A finish passing
// closes the transponder's lap, the split loops fill the sector times of the
// lap under way, the pit loops leave pit rows; every finish passing becomes
// a feed entry and may set the day's record of its category.
//
// A passing's rows are written together (to the lap table, or to the spool
// while the database server is away) by the store writer, on its own
// thread: the timing state moves at once and never waits for the database.
// Rows the store refuses are set aside for the operator and told by
// passingNotStored; the laps go on.

#include "codec/ResumePoint.h"
#include "codec/TimeValues.h"
#include "core/Runner.h"
#include "core/StationClock.h"
#include "core/TimingState.h"
#include "decoders/DecoderEvent.h"
#include "decoders/DecoderTypes.h"
#include "store/DataBase.h"

#include <QObject>

#include <array>
#include <map>

class FreeLaps : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t RestartGapMs = RunRestartGapMs;
    // The driver names are read again this often, so that names entered at
    // another station reach the lap rows.
    static constexpr uint32_t NamesRefreshMs = 6 * 60 * 1000;
    // The blacklist likewise, more often: a transponder disabled at another
    // station stops reaching the feed within seconds.
    static constexpr uint32_t BlacklistRefreshMs = 5000;

    FreeLaps(TDataB &db, TimingState &state, const StationClock &clock, QObject *parent = nullptr);

    // Never raises: a passing the writer cannot take is logged and reported
    // by passingNotStored.
    void ProcessPassing(const Passing &passing);

    // The resume points as the lap table has them, read at start; raises
    // StoreError. Each numbered passing moves its point forward in the
    // transaction of its rows (or alone, for a passing that leaves none),
    // but never past one whose rows failed.
    void LoadResumePoints();
    // What the readers are to resume from, one per decoder and point.
    QList<codec::ResumePoint> ResumePoints() const;

    // Which detection points have a decoder (index point - 1): a split point
    // means the finish row also gets the last sector.
    std::array<bool, DetectionPoints> pointConfigured{};
    // "Solo Iscritti": only registered drivers reach the feed and the records.
    bool onlyRegistered = false;
    // The passings are timed on a decoder clock that a restart of the
    // station does not reset (a P3 decoder's, a time of day): each finish
    // keeps its time with its lap row, and the lap across a restart is timed.
    bool clockOutlivesRestart = false;

signals:
    void transponderSeen(int point, int transponder);
    // A lap-table row was appended or changed (idx tells which).
    void lapRowWritten(const LapRow &row);
    // A row handed to the store, before the table has it (idx 0 for a new
    // one; its key names it until then): the window shows it at once, also
    // while the database does not answer.
    void lapRowTaken(const LapRow &row);
    // A lap or pit passing for the lap feed.
    void lapPublished(const FeedLap &lap);
    // The day's record at index changed (or was added); all of them as they
    // stand now.
    void dayRecordChanged(const QList<TDatiRecord> &records, int index);
    // The store refused the passing's rows (or could not take them).
    void passingNotStored(const QString &why);

private:
    // True when the passing's rows were committed, its resume point with them.
    bool Process(const Passing &p);
    bool StorePitPassing(const Passing &p, int16_t tipo);
    // Where the passing's decoder resumes from once it is stored; none for
    // a passing no decoder numbered.
    std::optional<codec::ResumePoint> ResumePointOf(const Passing &p) const;
    DriverInfo Driver(int point, int32_t transp);
    void PublishLap(int32_t transp, int32_t lapNo, int32_t lap, const DriverInfo &driver, const QDateTime &now);

    TDataB &db;
    TimingState &state;
    StationClock clock;
    using DecoderAtPoint = std::pair<uint32_t, int>;
    std::map<DecoderAtPoint, codec::ResumePoint> taken; // the last passing stored
    // Held before the first passing whose rows failed, until the next start.
    std::map<DecoderAtPoint, codec::ResumePoint> pinned;
    std::map<int32_t, LapRow> openRows; // runner key -> row of its lap under way (slot's lapRowOpen)
    bool namesRefreshStarted = false;
    uint32_t namesRefreshTick = 0;
    uint32_t blacklistRefreshTick = 0;
};

// Average speed in km/h of a lap of lapMs over lunghezza metres, in single
// precision the way scoreboards have always shown it; 0 for no lap time.
float LapSpeed(int lunghezza, int32_t lapMs);
// "cognome nome", or the transponder number when the driver is unknown.
QString FeedDriverName(const DriverInfo &driver, int32_t transp);
