#pragma once
// The race tables: the standings (garafree) and every counted race lap
// (giriGaraFree). Every query raises StoreError on failure.

#include "store/StoreTable.h"

#include <QDateTime>

#include <optional>

// A row of the race table (garafree).
struct RaceRow {
    int32_t idx = 0;
    int32_t transp = 0;
    std::optional<int32_t> tempo;
    std::optional<int32_t> tTotale;
    std::optional<int32_t> best;
    QDateTime data;
    std::optional<int32_t> tTransp;
    bool battlow = false;
    int32_t nGiro = 0;
    int32_t hits = 0;
    int32_t strength = 0;
    double trVolt = 0.0;
    double trTemp = 0.0;
    QString nome;
    QString cognome;
    QString categ;
    int32_t kart = 0; // the racer is this kart (whichever transponder it carried); 0: the transponder
};

// One lap of a race (giriGaraFree).
struct RaceLapRow {
    int32_t transp = 0;
    int32_t nGiro = 0;
    std::optional<int32_t> tempo;
    int32_t kart = 0;
};

enum class RaceOrder { ByBest, ByLaps }; // indices idTempo and idGiri

class RaceStore : public StoreTable {
public:
    // Both tables emptied together, or neither.
    void ResetRaceTables();
    // The same inside the caller's transaction.
    void EmptyRaceTables();
    // A racer's row: the kart's when kart is not 0, else the transponder's.
    std::optional<RaceRow> FindRaceRow(int32_t transp, int32_t kart = 0);
    int32_t SaveRaceRow(const RaceRow &row); // idx 0 appends; returns idx
    void AppendRaceLap(const RaceLapRow &lap); // a repeated (transp, nGiro) raises
    // A counted crossing: the racer's row (found by kart or transponder) becomes
    // row, and the lap it closed (transp, nGiro, tempo) is added unless the
    // table has it, so a crossing written again changes nothing.
    void SaveCrossing(const RaceRow &row);
    // A lap too short to count: the racer's row shows it, nothing else
    // changes (a row of its own when he has none yet).
    void SaveCutLap(int32_t transp, int32_t kart, std::optional<int32_t> lap);
    QList<RaceRow> RaceRows(RaceOrder order);
    // A racer's laps, of the kart when kart is not 0 (on every transponder
    // it carried), else of the transponder.
    QList<RaceLapRow> RaceLaps(int32_t transp, int32_t kart = 0);
};
