#pragma once
// The race tables: the standings (garafree) and every counted race lap
// (giriGaraFree), computed from what is kept beside them: every finish
// crossing of the race (passaggiGaraFree) and the penalties the operator
// gave (penalitaGaraFree). The standings can always be computed again from
// those two; nothing ever rewrites a crossing. Every query raises StoreError
// on failure.

#include "store/StoreTable.h"

#include <QDateTime>

#include <optional>

constexpr int PenaltyTextWidth = 60;   // garafree.penalita
constexpr int PenaltyReasonWidth = 60; // penalitaGaraFree.motivo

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
    // The penalties the standings carry: shown beside the laps; a
    // disqualified racer comes last whatever his laps.
    QString penalita;
    bool squalificato = false;
    int32_t kart = 0; // the racer is this kart (whichever transponder it carried); 0: the transponder
};

// One finish-line crossing of a race as the decoder timed it, kept once
// per transponder and decoder time.
struct RaceCrossing {
    int32_t transp = 0;
    int64_t timeMs = 0;  // on the finish-line reader's session clock
    int64_t raceMs = 0;  // race time when it came
    QDateTime data;      // PC time when it came
    int32_t hits = 0;
    int32_t strength = 0;
    bool battlow = false;
    double trVolt = 0.0;
    double trTemp = 0.0;
    bool operator==(const RaceCrossing &) const = default;
};

// A penalty given in a race, named by its key wherever it waits so it is
// kept once. Taking it back marks it removed; it stays listed.
struct RacePenalty {
    enum Kind : int16_t { AddedTime = 1, LapsTaken = 2, StopAndGo = 3, Disqualified = 4 };
    QString key;
    int32_t racer = 0; // his transponder, or minus his kart (Runner::Key)
    Kind kind = AddedTime;
    int32_t value = 0; // ms of added time, laps taken away
    QString reason;
    QDateTime data;
    bool removed = false;
    bool operator==(const RacePenalty &) const = default;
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
    // The same inside the caller's transaction, with the race's crossings
    // and penalties.
    void EmptyRaceTables();
    // The standings and laps only, to be written again from the crossings.
    void EmptyStandings();
    // A racer's row: the kart's when kart is not 0, else the transponder's.
    std::optional<RaceRow> FindRaceRow(int32_t transp, int32_t kart = 0);
    int32_t SaveRaceRow(const RaceRow &row); // idx 0 appends; returns idx
    void AppendRaceLap(const RaceLapRow &lap); // a repeated (transp, nGiro) raises
    // A counted crossing: the racer's row (found by kart or transponder) becomes
    // row, and the lap it closed (transp, lapNo, tempo) is added unless the
    // table has it, so a crossing written again changes nothing.
    void SaveCrossing(const RaceRow &row, int32_t lapNo);
    // A lap too short to count: the racer's row shows it, nothing else
    // changes (a row of its own when he has none yet).
    void SaveCutLap(int32_t transp, int32_t kart, std::optional<int32_t> lap);
    QList<RaceRow> RaceRows(RaceOrder order);
    // A racer's laps, of the kart when kart is not 0 (on every transponder
    // it carried), else of the transponder.
    QList<RaceLapRow> RaceLaps(int32_t transp, int32_t kart = 0);

    // A crossing the table has already (the same transponder and time) is
    // not added again.
    void SaveRaceCrossing(const RaceCrossing &crossing);
    // In the order they came.
    QList<RaceCrossing> RaceCrossings();
    // A penalty the table has already (its key) is not added again.
    void SavePenalty(const RacePenalty &penalty);
    void RemovePenalty(const QString &key);
    // In the order they were given, the removed ones too.
    QList<RacePenalty> Penalties();
    // The racer's standings row, found by kart or transponder, becomes row.
    void SaveStanding(const RaceRow &row);
    void SaveRaceLap(const RaceLapRow &lap); // kept once per (transp, nGiro)
};
