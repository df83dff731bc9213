#include "station/LapCorrections.h"

#include "core/Runner.h"
#include "core/TimingCore.h"
#include "station/LapActions.h"
#include "station/StationLog.h"
#include "store/DataBase.h"

#include <QSysInfo>

#include <algorithm>

LapCorrections::LapCorrections(TDataB &db, TimingCore &core, LapActions &actions, QObject *parent)
    : QObject(parent), db(db), core(core), actions(actions)
{
    connect(&db.journal, &LapJournal::correctionWritten, this, &LapCorrections::Written);
    connect(&db.journal, &LapJournal::correctionNotStored, this,
            [this](const LapCorrection &, const QString &why) {
                qCWarning(lcStation) << "correction not made:" << why;
                emit correctionRefused(why);
            });
}

QString LapCorrections::StationName() const
{
    return QStringLiteral("%1 / %2").arg(QSysInfo::machineHostName()).arg(db.settings.istanza);
}

LapCorrection LapCorrections::Made(LapCorrection::Kind kind, const LapRow &lap) const
{
    LapCorrection c;
    c.kind = kind;
    c.lapIdx = lap.idx;
    c.transp = LapCorrection::RunnerOf(lap);
    c.lapNo = lap.nGiro;
    c.lapTime = lap.tempo;
    c.made = db.Now();
    c.station = StationName();
    return c;
}

void LapCorrections::SplitLap(const LapRow &lap, std::optional<int32_t> firstPartMs)
{
    LapCorrection c = Made(LapCorrection::SplitLap, lap);
    c.splitAt = firstPartMs;
    db.journal.StoreCorrection(c);
}

void LapCorrections::MergeLaps(const LapRow &lap)
{
    db.journal.StoreCorrection(Made(LapCorrection::MergeLaps, lap));
}

void LapCorrections::MoveCrossing(const LapRow &lap, int32_t toTransp)
{
    LapCorrection c = Made(LapCorrection::MoveCrossing, lap);
    // The kart that carried that transponder then, where the track names karts.
    c.toTransp = ::RunnerOf(db, toTransp, lap.data).Key();
    db.journal.StoreCorrection(c);
}

void LapCorrections::Undo(const QString &key)
{
    LapCorrection undo;
    undo.key = key;
    undo.undone = db.Now();
    undo.undoneBy = StationName();
    db.journal.UndoCorrection(undo);
}

QList<LapCorrection> LapCorrections::List()
{
    QList<LapCorrection> list = db.corrections.Corrections();
    std::reverse(list.begin(), list.end());
    return list;
}

void LapCorrections::Written(const LapCorrection &correction, const CorrectionOutcome &outcome)
{
    core.FollowCorrection(outcome);
    for (const LapRow &row : outcome.rows)
        emit core.freeLaps.lapRowWritten(row);
    actions.RebuildDayRecords();
    emit lapsCorrected(correction, outcome);
}
