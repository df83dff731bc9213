#pragma once
// What the operator does with a transponder or with old laps, as commands
// of the station: the window asks its questions first and then calls one of
// these. Every value reaches the database bound as a parameter, so a name
// with quotes or SQL in it is stored as it is.
//
// Each runs on the store's queries thread, so a database that does not
// answer never holds the caller (the thread that times passings); what it
// changes here (lap counters, day records, the feed) follows with the
// answer, and then done, or failed with the reason, on the caller's thread,
// in the order asked. The blacklist actions are forgiving (disabling twice
// is no error, a failure is logged, done comes all the same).

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class TDataB;
class TimingCore;

class LapActions {
public:
    using Done = std::function<void()>;
    using Failed = std::function<void(const QString &why)>;

    // context: the answers are dropped once it is gone.
    LapActions(TDataB &db, TimingCore &core, QObject *context);

    // Disabled transponders are timed and stored, never fed, and hold no
    // record: each change rebuilds the day's records for the feed.
    void Disable(int32_t transp, Done done = {});
    void Enable(int32_t transp, Done done = {});
    void EnableAll(Done done = {});

    // Every lap and pit row of the transponder, all days; its next lap is
    // number 1, and the day's records are rebuilt from the laps left.
    void DeleteTransponderLaps(int32_t transp, Done done = {}, Failed failed = {});
    // The lap rows of one date, or of every date up to and including upTo;
    // then the lap counters and the day's records are rebuilt and every feed
    // client gets the records. done gets the rows deleted.
    void DeleteLaps(std::optional<QDate> date, std::optional<QDate> upTo, std::function<void(int deleted)> done = {},
                    Failed failed = {});

    // The driver of the transponder; the next passing after done carries it.
    void SaveDriverName(int32_t transp, const QString &cognome, const QString &nome, Done done = {},
                        Failed failed = {});

    // A pit passing the loop missed, entered by hand: stored, not fed, and
    // the timing state is left alone. tipo 1 pit in, 2 pit out.
    void InsertManualPit(int32_t transp, int tipo, const QDateTime &at, Done done = {}, Failed failed = {});
    void DeletePit(int32_t idx, Done done = {}, Failed failed = {});

    // The day's records from the laps left, to the feed's clients.
    void RebuildDayRecords(Done done = {});

private:
    void ChangeBlacklist(std::function<void(class DriverStore &)> change, const QString &what, Done done);

    TDataB &db;
    TimingCore &core;
    QObject *context;
};
