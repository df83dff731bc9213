#pragma once
// What the operator does with a transponder or with old laps, as commands
// of the station: the window asks its questions first and then calls one of
// these. Every value reaches the database bound as a parameter, so a name
// with quotes or SQL in it is stored as it is.
//
// The blacklist actions are forgiving (disabling twice is no error); the
// others raise StoreError for the caller to show.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class TDataB;
class TimingCore;

class LapActions {
public:
    LapActions(TDataB &db, TimingCore &core);

    // Disabled transponders are timed and stored, never fed, and hold no
    // record: each change rebuilds the day's records for the feed.
    void Disable(int32_t transp);
    void Enable(int32_t transp);
    void EnableAll();

    // Every lap and pit row of the transponder, all days; its next lap is
    // number 1, and the day's records are rebuilt from the laps left.
    void DeleteTransponderLaps(int32_t transp);
    // The lap rows of one date, or of every date up to and including upTo;
    // then the lap counters and the day's records are rebuilt and every feed
    // client gets the records. Returns the rows deleted.
    int DeleteLaps(std::optional<QDate> date, std::optional<QDate> upTo);

    // The driver of the transponder; the next passing already carries it.
    void SaveDriverName(int32_t transp, const QString &cognome, const QString &nome);

    // A pit passing the loop missed, entered by hand: stored, not fed, and
    // the timing state is left alone. tipo 1 pit in, 2 pit out.
    void InsertManualPit(int32_t transp, int tipo, const QDateTime &at);
    void DeletePit(int32_t idx);

    // The day's records from the laps left, to the feed's clients.
    void RebuildDayRecords();

private:
    TDataB &db;
    TimingCore &core;
};
