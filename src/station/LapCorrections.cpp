#include "station/LapCorrections.h"

#include "core/Runner.h"
#include "core/TimingCore.h"
#include "station/LapActions.h"
#include "station/StationLog.h"
#include "store/DataBase.h"

#include <QSysInfo>
#include <QUuid>

#include <algorithm>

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
    known.insert(c.key, c);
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
        known.insert(c.key, c);
    std::reverse(list.begin(), list.end());
    return list;
}

void LapCorrections::Written(const LapCorrection &correction, const CorrectionOutcome &outcome)
{
    if (!correction.key.isEmpty())
        known.insert(correction.key, correction);
    core.FollowCorrection(outcome);
    for (const LapRow &row : outcome.rows)
        emit core.freeLaps.lapRowWritten(row);
    actions.RebuildDayRecords();
    emit lapsCorrected(correction, outcome);
}
