#pragma once
// The lap table (girifree, or girifree<istanza> on a foreign server) and its
// named queries. Every query raises StoreError on failure.

#include "store/StoreTable.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>

// A row of the lap table. Times are milliseconds; an empty TIME field is
// nullopt.
struct LapRow {
    int32_t idx = 0;
    int32_t transp = 0;
    std::optional<int32_t> tempo;
    std::optional<int32_t> interm1;
    std::optional<int32_t> interm2;
    std::optional<int32_t> interm3;
    QDateTime data;
    bool flStampa = false;
    std::optional<int32_t> tTransp;
    int32_t hits = 0;
    int32_t strength = 0;
    bool battlow = false;
    double trVolt = 0.0;
    double trTemp = 0.0;
    int16_t tipo = 0; // 0 lap, 1 pit in, 2 pit out
    int32_t nGiro = 0;
    QString nome;
    QString cognome;
    QString categ;
    bool pagato = false;
    // Names the row of one passing's lap wherever it waits (the spool of a
    // station whose server is away) so it reaches the table once; empty
    // for rows written by hand.
    QString key;
    // A finish passing's time on the decoder's own clock, where that clock
    // outlives a restart of the station (ms); the lap across a restart is
    // timed from it. Empty for decoders with only a session clock.
    std::optional<int64_t> tDecoder;
    // The kart that carried the transponder, where the track names karts;
    // 0 for a transponder no kart held.
    int32_t kart = 0;
};

constexpr int LapKeyWidth = 36; // a UUID's text

// Of a transponder, or of a kart (transp 0) across the transponders it
// carried.
struct LapTotal {
    int32_t transp = 0;
    int32_t totale = 0;
    std::optional<int64_t> lastFinish; // the latest tDecoder of its rows
    int32_t kart = 0;
};

class LapStore : public StoreTable {
public:
    QString TableName() const { return Tables().laps; }

    // transp -1 = every transponder; a missing date = every date.
    QList<LapRow> Q_selGiri(int32_t transp, std::optional<QDate> date);
    // A kart's laps and pit passings, on every transponder it carried.
    QList<LapRow> Q_selGiriKart(int32_t kart, std::optional<QDate> date);
    QList<LapRow> Q_selGiriOggi(int32_t transp, const QDate &date);
    std::optional<int32_t> Q_meglio(int32_t transp, std::optional<QDate> date);
    // Best lap of every runner (a transponder, or a kart on whichever
    // transponder) on the date among the laps that count (codec CountedLap;
    // seconds, maximum 0: none).
    QList<LapRow> Q_migliori(int minimumSeconds, int maximumSeconds, const QDate &date,
                             const std::function<void(int percent)> &progress = {});
    std::optional<LapRow> Q_findIdx(int32_t idx);
    std::optional<LapRow> Q_findTransp(int32_t transp);
    std::optional<LapRow> Q_findNome(const QString &cognome);
    QList<LapTotal> Q_contaGiri();
    // True when the transponder has a pit row of that kind in the 5000 ms before now.
    bool Q_lastPit(int32_t transp, int tipo, const QDateTime &now);
    void QP_setStampati(int32_t transp, const QDate &date);
    // A kart's rows of the day, on whichever transponder, marked printed.
    void QP_setStampatiKart(int32_t kart, const QDate &date);
    // One date, or every date up to and including upTo; both missing deletes nothing.
    int Q_delGiri(std::optional<QDate> date, std::optional<QDate> upTo);
    int Q_delGiriTransp(int32_t transp);
    int DeleteLap(int32_t idx); // one row, e.g. a pit mark
    // Today's record laps, one per category (two on a tie), fastest first:
    // laps that count (codec CountedLap), of transponders not disabled.
    QList<LapRow> Q_loadRecord(const QDate &today, int minimumSeconds, int maximumSeconds, bool onlyRegistered);

    int32_t AppendLap(const LapRow &row); // returns the new idx
    // Every field of the row with that idx but its printed mark, which only
    // printing sets (a lap sheet printed while the lap was under way must
    // not come out again); false when there is none.
    bool UpdateLap(const LapRow &row);
    // The row with the key written again (a repeated write changes nothing),
    // else the row with its idx, else a new row; returns its idx.
    int32_t StoreKeyedLap(const LapRow &row);
    int LapTableCount();
    // Every row of the lap table in the all-laps grid's order: newest first.
    QList<LapRow> LapTableRows();
    // A part of it, for a grid that reads as it scrolls: limit rows from offset.
    QList<LapRow> LapTableRows(int offset, int limit);
    // How many rows come before this one in that order.
    int LapTablePosition(const LapRow &row);

private:
    // The laps of the rows whose column (transp or kart) holds the number;
    // -1: every row.
    QList<LapRow> RunnerLaps(const QString &column, int32_t number, std::optional<QDate> date);
};
