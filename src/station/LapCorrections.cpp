#include "station/LapCorrections.h"

#include "core/Runner.h"
#include "core/TimingCore.h"
#include "station/LapActions.h"
#include "station/StationLog.h"
#include "store/DataBase.h"

#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cstdlib>

LapCorrections::LapCorrections(TDataB &db, TimingCore &core, LapActions &actions, QObject *parent)
    : QObject(parent), db(db), core(core), actions(actions)
{
    connect(&db.journal, &LapJournal::correctionWritten, this, &LapCorrections::Written);
    connect(&db.journal, &LapJournal::correctionNotStored, this,
            [this](const LapCorrection &c, const QString &why) {
                qCWarning(lcStation) << "correction not made:" << why;
                CorrectionOutcome none;
                for (const int32_t runner : c.Transponders())
                    none.transponders.append({runner, -1, 0});
                this->core.FollowCorrection(none);
                emit correctionRefused(why);
            });
    connect(&db.journal, &LapJournal::lapsRecomputed, this,
            [this](const CorrectionOutcome &outcome) { Written({}, outcome); });
    core.race.corrections = [this](std::vector<RaceCrossing> &crossings) { CorrectRaceCrossings(crossings); };
    // A race kept across a restart is computed again with them.
    try {
        List();
    } catch (const StoreError &e) {
        qCWarning(lcStation) << "corrections not read:" << e.what();
    }
}

void LapCorrections::Remember(const LapCorrection &c)
{
    if (!known.contains(c.key))
        order.append(c.key);
    known.insert(c.key, c);
}

void LapCorrections::CorrectRaceCrossings(std::vector<RaceCrossing> &crossings) const
{
    for (const QString &key : order) {
        const LapCorrection &c = known[key];
        if (!c.InForce() || !c.lapAtMs)
            continue;
        // The race's own crossing of the lap acted on: the same runner's,
        // where the lap ended within a double read.
        auto at = crossings.end();
        int64_t nearest = DoubleReadMs;
        for (auto it = crossings.begin(); it != crossings.end(); ++it) {
            const int64_t distance = std::abs(it->data.toMSecsSinceEpoch() - *c.lapAtMs);
            if (distance <= nearest && core.race.RunnerOfCrossing(*it).Key() == c.transp) {
                nearest = distance;
                at = it;
            }
        }
        if (at == crossings.end())
            continue; // not a lap of the race
        switch (c.kind) {
        case LapCorrection::SplitLap: {
            RaceCrossing missed = *at;
            const int64_t before = *c.lapAtMs - c.crossingMs.value_or(*c.lapAtMs);
            missed.timeMs -= before;
            missed.raceMs -= before;
            missed.data = missed.data.addMSecs(-before);
            missed.hits = -1; // no loop read it
            missed.strength = -1;
            // In its place in time among the other racers' crossings: one
            // put in before the flag finishes nobody's race at it.
            auto place = at;
            while (place != crossings.begin()) {
                const auto before = std::prev(place);
                if (before->raceMs <= missed.raceMs || core.race.RunnerOfCrossing(*before).Key() == c.transp)
                    break;
                place = before;
            }
            crossings.insert(place, missed);
            break;
        }
        case LapCorrection::MergeLaps:
            crossings.erase(at);
            break;
        case LapCorrection::MoveCrossing:
            // A kart's: the transponder it carried then.
            at->transp = c.toTransp > 0 ? c.toTransp : db.karts.TransponderAt(-c.toTransp, at->data).value_or(at->transp);
            break;
        }
    }
}

QString LapCorrections::StationName() const
{
    return QStringLiteral("%1 / %2").arg(QSysInfo::machineHostName()).arg(db.settings.istanza);
}

LapCorrection LapCorrections::Made(LapCorrection::Kind kind, const LapRow &lap) const
{
    LapCorrection c;
    c.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    c.kind = kind;
    c.lapIdx = lap.idx;
    c.transp = LapCorrection::RunnerOf(lap);
    c.lapNo = lap.nGiro;
    c.lapTime = lap.tempo;
    c.made = db.Now();
    c.station = StationName();
    return c;
}

void LapCorrections::Store(const LapCorrection &c)
{
    db.journal.StoreCorrection(c);
    core.CorrectionUnderWay(c.Transponders());
    Remember(c);
}

void LapCorrections::SplitLap(const LapRow &lap, std::optional<int32_t> firstPartMs)
{
    LapCorrection c = Made(LapCorrection::SplitLap, lap);
    c.splitAt = firstPartMs;
    Store(c);
}

void LapCorrections::MergeLaps(const LapRow &lap)
{
    Store(Made(LapCorrection::MergeLaps, lap));
}

void LapCorrections::MoveCrossing(const LapRow &lap, int32_t toTransp)
{
    LapCorrection c = Made(LapCorrection::MoveCrossing, lap);
    // The kart that carried that transponder then, where the track names karts.
    c.toTransp = ::RunnerOf(db, toTransp, lap.data).Key();
    Store(c);
}

void LapCorrections::Undo(const QString &key)
{
    // Known here even while the database server is away.
    std::optional<LapCorrection> made;
    if (const auto k = known.constFind(key); k != known.constEnd())
        made = *k;
    else
        made = db.corrections.Find(key);
    if (!made)
        throw StoreError("no such correction");
    LapCorrection undo = *made;
    undo.undone = db.Now();
    undo.undoneBy = StationName();
    db.journal.UndoCorrection(undo);
    core.CorrectionUnderWay(undo.Transponders());
}

QList<LapCorrection> LapCorrections::List()
{
    QList<LapCorrection> list = db.corrections.Corrections();
    for (const LapCorrection &c : list)
        Remember(c);
    std::reverse(list.begin(), list.end());
    return list;
}

void LapCorrections::Written(const LapCorrection &correction, const CorrectionOutcome &outcome)
{
    if (!correction.key.isEmpty())
        Remember(correction);
    core.FollowCorrection(outcome);
    for (const LapRow &row : outcome.rows)
        emit core.freeLaps.lapRowWritten(row);
    actions.RebuildDayRecords();
    if (core.race.raceRunning || core.race.resultsKept) {
        try {
            core.race.Rebuild();
        } catch (const StoreError &e) {
            qCWarning(lcStation) << "race standings not computed again after a correction:" << e.what();
        }
    }
    emit lapsCorrected(correction, outcome);
}
