#pragma once
// The operator's corrections of the laps as commands of the station: a
// double lap split (at the first part's time, or in the middle), two laps
// merged (the false crossing between them taken out), a crossing given to
// another transponder, and the undo of any of them. Each goes through the
// store writer like a passing; once the tables have it, the transponders'
// lap counters follow (the lap under way is timed from their last crossing
// as corrected), the day's records are rebuilt and go to the feed, and the
// grids and the web pages are told (lapsCorrected). A race that is run or
// whose results are kept is computed again (RaceMode::Rebuild) from its
// crossings as the corrections leave them.

#include "store/LapCorrection.h"
#include "store/RaceStore.h"

#include <QHash>
#include <QObject>

#include <optional>
#include <vector>

class TDataB;
class TimingCore;
class LapActions;

class LapCorrections : public QObject {
    Q_OBJECT
public:
    LapCorrections(TDataB &db, TimingCore &core, LapActions &actions, QObject *parent = nullptr);

    // Each raises StoreError when the writer cannot take the correction
    // (no database, the queue full); a correction that no longer fits the
    // laps comes back by correctionRefused.
    void SplitLap(const LapRow &lap, std::optional<int32_t> firstPartMs);
    void MergeLaps(const LapRow &lap);
    // toTransp: a transponder's number; where the track names karts the
    // crossing goes to the kart that carried it at the lap's time.
    void MoveCrossing(const LapRow &lap, int32_t toTransp);
    void Undo(const QString &key);

    // Every correction, newest first, from the table; raises StoreError.
    QList<LapCorrection> List();
    // Who made a correction: this machine and its instance.
    QString StationName() const;

    // A lap row the operator may correct: a lap of a transponder, not a pit mark.
    static bool Correctable(const LapRow &lap) { return lap.transp > 0 && lap.tipo == 0; }

    // The race's crossings as the corrections in force leave them
    // (RaceMode::corrections): a crossing put in where a lap was split, the
    // false one taken out, a moved one given to its transponder.
    void CorrectRaceCrossings(std::vector<RaceCrossing> &crossings) const;

signals:
    void lapsCorrected(const LapCorrection &correction, const CorrectionOutcome &outcome);
    void correctionRefused(const QString &why);

private:
    LapCorrection Made(LapCorrection::Kind kind, const LapRow &lap) const;
    void Store(const LapCorrection &c);
    void Remember(const LapCorrection &c);
    void Written(const LapCorrection &correction, const CorrectionOutcome &outcome);

    TDataB &db;
    TimingCore &core;
    LapActions &actions;
    QHash<QString, LapCorrection> known; // by key, as last stored or read
    QStringList order;                   // their keys, in the order made
};
