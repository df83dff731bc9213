#include "core/FreeLaps.h"

#include "core/CoreLog.h"
#include "core/DayRecord.h"
#include "core/EventTime.h"
#include "feed/DataNetwork.h"

namespace {
constexpr int FinishPoint = 1;
constexpr int PitInPoint = 4;
constexpr int PitOutPoint = 5;
} // namespace

float LapSpeed(int lunghezza, int32_t lapMs)
{
    const float seconds = float(double(lapMs) * 0.001);
    if (seconds == 0.0f)
        return 0.0f;
    return float(double(lunghezza) / double(seconds) * 3.6);
}

QString FeedDriverName(const DriverInfo &driver, int32_t transp)
{
    if (driver.cognome.isEmpty() && driver.nome.isEmpty())
        return QString::number(transp);
    return driver.cognome + QLatin1Char(' ') + driver.nome;
}

FreeLaps::FreeLaps(TDataB &db, TDataNet &net, const StationClock &clock, QObject *parent)
    : QObject(parent), db(db), net(net), clock(clock)
{
}

void FreeLaps::ProcessPassing(const DecoderEvent &passing)
{
    try {
        Process(passing);
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "passing of" << passing.transp << "at point" << passing.point << "dropped:" << e.what();
    }
}

void FreeLaps::Process(const DecoderEvent &p)
{
    if (!namesRefreshStarted) {
        namesRefreshStarted = true;
        namesRefreshTick = clock.tick();
    }
    const int point = p.point;
    const int32_t n = p.transp;
    // Number 0 would match every free slot of the table; a damaged frame
    // must not become somebody's lap.
    if (n <= 0) {
        qCWarning(lcCore) << "passing at point" << point << "without a transponder number" << n << "ignored";
        return;
    }
    if (point >= 1 && point <= 5)
        emit transponderSeen(point, n);
    if (point == PitInPoint || point == PitOutPoint) {
        StorePitPassing(p, point == PitInPoint ? 1 : 2);
        return;
    }
    const std::optional<int64_t> t = EventTimeMs(p);
    if (!t) {
        qCWarning(lcCore) << "passing of" << n << "at point" << point << "with an impossible time" << p.hours
                          << p.minutes << p.seconds << p.millis << "ignored";
        return;
    }
    const int64_t T = *t;
    int64_t lap = 0, split = 0;
    int32_t lapNo = 0;

    TransponderSlot *slot = FindSlot(n);
    if (slot) {
        if (T > slot->lastFinishTime) {
            if (slot->lastFinishTime == 0 || T - slot->lastFinishTime > RestartGapMs) {
                if (point == FinishPoint)
                    slot->lastFinishTime = T;
                slot->lastPassTime = T;
            } else {
                lap = T - slot->lastFinishTime;
                split = T - slot->lastPassTime;
                slot->lastPassTime = T;
                if (point == FinishPoint) {
                    slot->lastFinishTime = T;
                    lapNo = ++slot->lapCount;
                }
            }
        } else if (point == FinishPoint) {
            // The session clock started again (or the same time came twice):
            // the lap counts, its time is unknown.
            slot->lastFinishTime = T;
            lapNo = ++slot->lapCount;
        }
    } else {
        // A split loop never introduces a transponder.
        if (point != FinishPoint)
            return;
        slot = FindSlot(0);
        if (!slot) {
            emit transponderMemoryFull();
            return;
        }
        *slot = TransponderSlot{n, T, T, 0, 0};
    }

    const DriverInfo driver = Driver(point, n);
    const QDateTime now = clock.now();

    if (db.rowCreatingPort > 1 && point == db.rowCreatingPort) {
        // With a split-1 loop the lap's row is born there, so the sectors
        // show while the kart is still on its lap.
        LapRow row;
        row.transp = n;
        row.interm1 = int32_t(split);
        row.interm2 = 0;
        row.interm3 = 0;
        row.data = now;
        row.nome = driver.nome;
        row.cognome = driver.cognome;
        row.categ = driver.categoria;
        row.pagato = driver.pagato;
        slot->lapRowIdx = Append(row);
        return;
    }
    if (point == 3) {
        if (db.rowCreatingPort > 1 && slot->lapRowIdx != 0) {
            if (std::optional<LapRow> row = db.Q_findIdx(slot->lapRowIdx)) {
                row->interm2 = int32_t(split);
                Update(*row);
            }
        }
        return;
    }
    if (point != FinishPoint)
        return;

    // The row the split-1 passing opened, if it did: a missed split-1 loop
    // leaves none, and the finish then writes a row of its own rather than
    // overwrite the previous lap.
    std::optional<LapRow> row;
    if (db.rowCreatingPort > 1 && slot->lapRowIdx != 0)
        row = db.Q_findIdx(slot->lapRowIdx);
    const bool append = !row;
    if (append) {
        row = LapRow{};
        row->transp = n;
        row->data = now;
        row->nome = driver.nome;
        row->cognome = driver.cognome;
        row->categ = driver.categoria;
        row->pagato = driver.pagato;
    }
    row->nGiro = lapNo;
    row->hits = p.hits;
    row->strength = p.strength;
    row->battlow = p.battlow;
    row->trTemp = p.trTemp;
    row->trVolt = p.trVolt;
    row->tempo = int32_t(lap);
    if (pointConfigured[1] || pointConfigured[2])
        row->interm3 = int32_t(split); // from the last split loop to the line
    if (append)
        Append(*row);
    else
        Update(*row);
    slot->lapRowIdx = 0; // this lap is closed

    if (!db.IsBlacklisted(n) && (driver.pagato || !onlyRegistered))
        PublishLap(n, lapNo, int32_t(lap), driver, now);
}

void FreeLaps::StorePitPassing(const DecoderEvent &p, int16_t tipo)
{
    const QDateTime now = clock.now();
    // Pit loops are short and a kart rolling slowly over one is read twice.
    if (db.Q_lastPit(p.transp, tipo, now))
        return;
    LapRow row;
    row.transp = p.transp;
    row.data = now;
    row.hits = p.hits;
    row.strength = p.strength;
    row.battlow = p.battlow;
    row.trTemp = p.trTemp;
    row.trVolt = p.trVolt;
    row.tipo = tipo;
    Append(row);
    // After the pit lane the next timing passing starts a new run: the time
    // spent in the pits is no lap.
    if (TransponderSlot *slot = FindSlot(p.transp)) {
        slot->lastFinishTime = 0;
        slot->lastPassTime = 0;
    }
    const DriverInfo driver = db.NamesOpen() ? db.LookupDriver(p.transp) : DriverInfo{};
    PublishFeedEntry(FeedLap{p.transp, 0, now, 0, FeedDriverName(driver, p.transp), 0.0f});
}

DriverInfo FreeLaps::Driver(int point, int32_t transp)
{
    if (point != db.rowCreatingPort && point != FinishPoint)
        return {};
    const uint32_t tick = clock.tick();
    if (uint32_t(tick - namesRefreshTick) > NamesRefreshMs) {
        namesRefreshTick = tick;
        db.ReloadNames();
    }
    return db.NamesOpen() ? db.LookupDriver(transp) : DriverInfo{};
}

void FreeLaps::PublishLap(int32_t transp, int32_t lapNo, int32_t lap, const DriverInfo &driver,
                          const QDateTime &now)
{
    const float speed = LapSpeed(db.settings.lunghezza, lap);
    // A transponder nobody registered has no name to hold a record with.
    const QString recordName = (driver.cognome.isEmpty() && driver.nome.isEmpty())
                                   ? QString()
                                   : driver.cognome + QLatin1Char(' ') + driver.nome;
    const FeedLap entry{transp, lapNo, now, lap, FeedDriverName(driver, transp), speed};
    const int changed = UpdateDayRecord(db.dayRecords, recordName, driver.categoria, lap);
    if (changed >= 0)
        net.SendRecords(changed);
    PublishFeedEntry(entry);
}

void FreeLaps::PublishFeedEntry(const FeedLap &entry)
{
    const int slot = db.feedIndex;
    db.feedLaps[size_t(slot)] = entry;
    net.SendLap(slot);
    db.feedIndex = (slot + 1) % FeedRingSize;
}

TransponderSlot *FreeLaps::FindSlot(int32_t transp)
{
    for (TransponderSlot &s : db.transponderTable)
        if (s.transponder == transp)
            return &s;
    return nullptr;
}

int32_t FreeLaps::Append(LapRow &row)
{
    row.idx = db.AppendLap(row);
    emit lapRowWritten(row);
    return row.idx;
}

void FreeLaps::Update(const LapRow &row)
{
    db.UpdateLap(row);
    emit lapRowWritten(row);
}
