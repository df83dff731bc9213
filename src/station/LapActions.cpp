#include "station/LapActions.h"

#include "core/TimingCore.h"
#include "station/StationLog.h"
#include "store/DataBase.h"

LapActions::LapActions(TDataB &db, TimingCore &core, QObject *context) : db(db), core(core), context(context)
{
}

void LapActions::ChangeBlacklist(std::function<void(DriverStore &)> change, const QString &what, Done done)
{
    db.queries.Ask(
        context,
        [change = std::move(change)](StoreReader &reader) {
            change(reader.drivers);
            return reader.drivers.BlacklistRows();
        },
        [this, done](const QList<int32_t> &rows) {
            db.drivers.SetBlacklist(rows);
            RebuildDayRecords(done);
        },
        [this, what, done](const QString &why) {
            qCWarning(lcStation).noquote() << what << why;
            RebuildDayRecords(done);
        });
}

void LapActions::Disable(int32_t transp, Done done)
{
    ChangeBlacklist([transp](DriverStore &d) { d.AddToBlacklist(transp); },
                    QStringLiteral("transponder %1 not disabled:").arg(transp), std::move(done));
}

void LapActions::Enable(int32_t transp, Done done)
{
    ChangeBlacklist([transp](DriverStore &d) { d.RemoveFromBlacklist(transp); },
                    QStringLiteral("transponder %1 not enabled:").arg(transp), std::move(done));
}

void LapActions::EnableAll(Done done)
{
    ChangeBlacklist([](DriverStore &d) { d.ClearBlacklist(); }, QStringLiteral("transponders not enabled:"),
                    std::move(done));
}

void LapActions::DeleteTransponderLaps(int32_t transp, Done done, Failed failed)
{
    db.queries.Ask(
        context,
        [&journal = db.journal, transp](StoreReader &reader) {
            // The laps already handed to the writer go too.
            journal.FlushWriter();
            reader.laps.Q_delGiriTransp(transp);
        },
        [this, transp, done] {
            core.TakeLapCounts(transp, {});
            RebuildDayRecords(done);
        },
        std::move(failed));
}

namespace {
struct DeletedLaps {
    int deleted = 0;
    QList<LapTotal> totals; // what the table holds after
};
} // namespace

void LapActions::DeleteLaps(std::optional<QDate> date, std::optional<QDate> upTo, std::function<void(int)> done,
                            Failed failed)
{
    db.queries.Ask(
        context,
        [&journal = db.journal, date, upTo](StoreReader &reader) {
            journal.FlushWriter();
            DeletedLaps d;
            d.deleted = reader.laps.Q_delGiri(date, upTo);
            d.totals = reader.laps.Q_contaGiri();
            return d;
        },
        [this, done](const DeletedLaps &d) {
            core.TakeLapCounts(0, db.journal.WithKept(d.totals));
            RebuildDayRecords([done, deleted = d.deleted] {
                if (done)
                    done(deleted);
            });
        },
        std::move(failed));
}

void LapActions::SaveDriverName(int32_t transp, const QString &cognome, const QString &nome, Done done,
                                Failed failed)
{
    db.queries.Ask(
        context,
        [transp, cognome, nome](StoreReader &reader) {
            // Whether the transponder has a driver yet decides between a
            // new one and a new name.
            if (!reader.drivers.NamesOpen())
                reader.drivers.ReloadNames();
            reader.drivers.SaveDriverName(transp, cognome, nome);
            return reader.drivers.Q_nomeTransp();
        },
        [this, done](const QList<DriverRow> &names) {
            db.drivers.SetNames(names);
            if (done)
                done();
        },
        std::move(failed));
}

void LapActions::InsertManualPit(int32_t transp, int tipo, const QDateTime &at, Done done, Failed failed)
{
    LapRow row;
    row.transp = transp;
    row.data = at;
    row.hits = -1;
    row.strength = -1;
    row.tipo = int16_t(tipo);
    db.queries.Ask(
        context,
        [row](StoreReader &reader) {
            LapRow stored = row;
            stored.idx = reader.laps.AppendLap(row);
            return stored;
        },
        [this, done](const LapRow &stored) {
            emit core.freeLaps.lapRowWritten(stored);
            if (done)
                done();
        },
        std::move(failed));
}

void LapActions::DeletePit(int32_t idx, Done done, Failed failed)
{
    db.queries.Ask(
        context, [idx](StoreReader &reader) { reader.laps.DeleteLap(idx); },
        [done] {
            if (done)
                done();
        },
        std::move(failed));
}

void LapActions::RebuildDayRecords(Done done)
{
    const QDate day = db.Now().date();
    const int minimum = db.settings.tMinimo;
    const int maximum = db.settings.tMassimo;
    const bool onlyRegistered = core.freeLaps.onlyRegistered;
    const auto send = [this, done] {
        // Every record to the feed's clients and to the web pages.
        emit core.freeLaps.dayRecordChanged(core.DayRecordsNow(), -1);
        if (done)
            done();
    };
    db.queries.Ask(
        context,
        [day, minimum, maximum, onlyRegistered](StoreReader &reader) {
            return reader.laps.Q_loadRecord(day, minimum, maximum, onlyRegistered);
        },
        [this, send](const QList<LapRow> &rows) {
            core.TakeDayRecords(rows);
            send();
        },
        [send](const QString &why) {
            qCWarning(lcStation) << "day records not loaded:" << why;
            send();
        });
}
