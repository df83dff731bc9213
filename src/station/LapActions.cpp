#include "station/LapActions.h"

#include "core/TimingCore.h"
#include "station/StationLog.h"
#include "store/DataBase.h"

LapActions::LapActions(TDataB &db, TimingCore &core) : db(db), core(core) {}

void LapActions::Disable(int32_t transp)
{
    try {
        db.drivers.AddToBlacklist(transp);
    } catch (const StoreError &e) {
        qCWarning(lcStation) << "transponder" << transp << "not disabled:" << e.what();
    }
    RebuildDayRecords();
}

void LapActions::Enable(int32_t transp)
{
    try {
        db.drivers.RemoveFromBlacklist(transp);
    } catch (const StoreError &e) {
        qCWarning(lcStation) << "transponder" << transp << "not enabled:" << e.what();
    }
    RebuildDayRecords();
}

void LapActions::EnableAll()
{
    try {
        db.drivers.ClearBlacklist();
    } catch (const StoreError &e) {
        qCWarning(lcStation) << "transponders not enabled:" << e.what();
    }
    RebuildDayRecords();
}

void LapActions::DeleteTransponderLaps(int32_t transp)
{
    db.laps.Q_delGiriTransp(transp);
    core.RefreshLapCounts(transp);
    RebuildDayRecords();
}

int LapActions::DeleteLaps(std::optional<QDate> date, std::optional<QDate> upTo)
{
    const int deleted = db.laps.Q_delGiri(date, upTo);
    core.RefreshLapCounts(0);
    RebuildDayRecords();
    return deleted;
}

void LapActions::SaveDriverName(int32_t transp, const QString &cognome, const QString &nome)
{
    db.drivers.SaveDriverName(transp, cognome, nome);
}

void LapActions::InsertManualPit(int32_t transp, int tipo, const QDateTime &at)
{
    LapRow row;
    row.transp = transp;
    row.data = at;
    row.hits = -1;
    row.strength = -1;
    row.tipo = int16_t(tipo);
    row.idx = db.laps.AppendLap(row);
    emit core.freeLaps.lapRowWritten(row);
}

void LapActions::DeletePit(int32_t idx)
{
    db.laps.DeleteLap(idx);
}

void LapActions::RebuildDayRecords()
{
    core.LoadDayRecords();
    // Every record to the feed's clients and to the web pages.
    emit core.freeLaps.dayRecordChanged(core.DayRecordsNow(), -1);
}
