#pragma once
// A timing core on a real store (an SQLite file in a temporary folder), on
// clocks the test moves by hand.

#include "core/TimingCore.h"
#include "store/StationFixture.h"
#include "store/StoreSql.h"
#include "support/Passings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <memory>

struct CoreStation {
    StationFixture fixture;
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TimingCore> core;
    QList<FeedLap> published; // what the core handed to the lap feed, in order
    std::shared_ptr<std::atomic<uint32_t>> tick = std::make_shared<std::atomic<uint32_t>>(1000);
    std::shared_ptr<std::atomic<int64_t>> pcOffsetMs = std::make_shared<std::atomic<int64_t>>(0);

    // Settings written before the store opens (tMinimo, lunghezza...).
    bool Open(const std::function<void(SettingsStore &)> &settings = {})
    {
        if (settings)
            settings(fixture.Settings());
        db = fixture.OpenClean();
        if (!db)
            return false;
        StationClock clock;
        clock.tick = [t = tick] { return t->load(); };
        clock.now = [base = fixture.now, o = pcOffsetMs] { return base.addMSecs(o->load()); };
        core = std::make_unique<TimingCore>(*db, clock);
        QObject::connect(&core->freeLaps, &FreeLaps::lapPublished, [this](const FeedLap &lap) { published.append(lap); });
        return true;
    }

    QDateTime Now() const { return fixture.now.addMSecs(pcOffsetMs->load()); }

    // Every row of the lap table in the order written, once the store
    // writer has written what it was given.
    QList<LapRow> LapRows() const
    {
        db->journal.WaitWritten();
        QList<LapRow> rows;
        const int count = db->laps.LapTableCount();
        for (int idx = 1; rows.size() < count && idx <= count + 1000; ++idx)
            if (std::optional<LapRow> r = db->laps.Q_findIdx(idx))
                rows.append(*r);
        return rows;
    }

    // Runs SQL on the station's database file through a connection of its
    // own, the way another program would (drivers, categories).
    bool Sql(const QString &sql) { return StoreSql(*db, sql); }

    // From now on the store refuses every row written to table, the way a
    // full disk or a lost server would: triggers made through a connection
    // of its own raise on each insert and update. Allow() lifts it.
    bool Refuse(const QString &table)
    {
        return Sql(QStringLiteral("CREATE TRIGGER refuse_insert_%1 BEFORE INSERT ON %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                       .arg(table)) &&
               Sql(QStringLiteral("CREATE TRIGGER refuse_update_%1 BEFORE UPDATE ON %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                       .arg(table));
    }
    bool Allow(const QString &table)
    {
        return Sql(QStringLiteral("DROP TRIGGER refuse_insert_%1").arg(table)) &&
               Sql(QStringLiteral("DROP TRIGGER refuse_update_%1").arg(table));
    }

    // A driver with a category, registered or not, then the names reloaded.
    bool AddDriver(int transp, const QString &cognome, const QString &nome, const QString &category, bool pagato)
    {
        return ::AddDriver(*db, transp, cognome, nome, category, pagato);
    }
};
