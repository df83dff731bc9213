#include "core/FreeLaps.h"

#include "core/CoreLog.h"
#include "core/DayRecord.h"

namespace {

// The row a lap of the driver's starts as.
LapRow NewLapRow(const Runner &runner, const QDateTime &now, const DriverInfo &driver)
{
    LapRow row;
    row.transp = runner.transp;
    row.kart = runner.kart;
    row.data = now;
    row.nome = driver.nome;
    row.cognome = driver.cognome;
    row.categ = driver.categoria;
    row.pagato = driver.pagato;
    return row;
}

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

FreeLaps::FreeLaps(TDataB &db, TimingState &state, const StationClock &clock, QObject *parent)
    : QObject(parent), db(db), state(state), clock(clock)
{
    // The writer tells what became of each passing's rows once it is done.
    connect(&db.journal, &LapJournal::rowWritten, this, &FreeLaps::lapRowWritten);
    connect(&db.journal, &LapJournal::passingNotStored, this, &FreeLaps::passingNotStored);
}

namespace {

// Passings a decoder numbers and keeps, and can thus resend.
bool Numbered(const Passing &p) { return p.passingNo >= 0 && p.decoderId != 0; }

} // namespace

void FreeLaps::ProcessPassing(const Passing &passing)
{
    try {
        if (!Process(passing) && Numbered(passing)) {
            // No rows, yet the passing is taken: it is not to come again.
            PassingWrites writes{std::nullopt, ResumePointOf(passing)};
            db.journal.Store(writes);
        }
        if (Numbered(passing))
            taken[{passing.decoderId, passing.point}] = *ResumePointOf(passing);
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "passing of" << passing.transp << "at point" << passing.point << "not stored:" << e.what();
        emit passingNotStored(QString::fromUtf8(e.what()));
        // The decoder keeps it: the next start asks for it again, and the
        // passings stored after it, which come again with it, are known by
        // their times.
        const std::pair key{passing.decoderId, passing.point};
        if (Numbered(passing) && !pinned.contains(key)) {
            pinned[key] = codec::ResumePoint{passing.decoderId, passing.point, uint32_t(passing.passingNo) - 1,
                                             clockOutlivesRestart ? std::optional(passing.timeMs - 1) : std::nullopt};
            qCWarning(lcCore) << "decoder" << Qt::hex << passing.decoderId << Qt::dec << "resumes from passing"
                              << passing.passingNo << "at the next start";
        }
    }
}

void FreeLaps::LoadResumePoints()
{
    taken.clear();
    pinned.clear();
    for (const codec::ResumePoint &r : db.journal.ResumePoints())
        taken[{r.decoderId, r.point}] = r;
}

QList<codec::ResumePoint> FreeLaps::ResumePoints() const
{
    QList<codec::ResumePoint> points;
    for (const auto &[key, point] : taken)
        points.append(point);
    return points;
}

std::optional<codec::ResumePoint> FreeLaps::ResumePointOf(const Passing &p) const
{
    if (!Numbered(p))
        return std::nullopt;
    if (const auto pin = pinned.find({p.decoderId, p.point}); pin != pinned.end())
        return pin->second;
    return codec::ResumePoint{p.decoderId, p.point, uint32_t(p.passingNo),
                              clockOutlivesRestart ? std::optional(p.timeMs) : std::nullopt};
}

bool FreeLaps::Process(const Passing &p)
{
    if (!namesRefreshStarted) {
        namesRefreshStarted = true;
        namesRefreshTick = blacklistRefreshTick = clock.tick();
    }
    const int point = p.point;
    const int32_t n = p.transp;
    // No transponder carries number 0: a damaged frame must not become
    // somebody's lap.
    if (n <= 0) {
        qCWarning(lcCore) << "passing at point" << point << "without a transponder number" << n << "ignored";
        return false;
    }
    if (point >= FinishLine && point <= PitOut)
        emit transponderSeen(point, n);
    if (point == PitIn || point == PitOut) {
        return StorePitPassing(p, point == PitIn ? 1 : 2);
    }
    const int64_t T = p.timeMs;
    int64_t lap = 0, split = 0;
    int32_t lapNo = 0;
    const QDateTime now = clock.now();
    const Runner runner = RunnerOf(db, n, now);
    const int32_t key = runner.Key();

    // What the runner's state becomes once the passing's rows are stored.
    auto known = state.transponderTable.find(key);
    // A transponder given a kart while it runs: the kart goes on from it.
    if (known == state.transponderTable.end() && runner.kart > 0)
        if (const auto own = state.transponderTable.find(n); own != state.transponderTable.end())
            known = state.transponderTable.emplace(key, own->second).first;
    // On a decoder clock that outlives a restart, a numbered passing at or
    // before the last finish is one the station holds already: the decoder
    // resent it after a restart (or one whose rows failed, whose lap the
    // next one of the kart already timed).
    if (clockOutlivesRestart && Numbered(p) && known != state.transponderTable.end() &&
        T <= known->second.lastFinishTime) {
        qCInfo(lcCore) << "passing" << p.passingNo << "of" << n << "is older than the last one stored: not taken again";
        return false;
    }
    TransponderSlot next;
    if (known != state.transponderTable.end()) {
        next = known->second;
        if (T > next.lastFinishTime) {
            if (next.lastFinishTime == 0 || T - next.lastFinishTime > RestartGapMs) {
                if (point == FinishLine)
                    next.lastFinishTime = T;
                next.lastPassTime = T;
            } else {
                lap = T - next.lastFinishTime;
                split = T - next.lastPassTime;
                next.lastPassTime = T;
                if (point == FinishLine) {
                    next.lastFinishTime = T;
                    lapNo = ++next.lapCount;
                }
            }
        } else if (point == FinishLine) {
            // The session clock started again (or the same time came twice):
            // the lap counts, its time is unknown.
            next.lastFinishTime = T;
            lapNo = ++next.lapCount;
        }
    } else {
        // A split loop never introduces a transponder.
        if (point != FinishLine)
            return false;
        next = TransponderSlot{T, T, false, 0};
    }

    const int rowCreatingPort = state.rowCreatingPort;
    const bool opensRow = rowCreatingPort > FinishLine && point == rowCreatingPort;
    const bool closesLap = point == FinishLine;
    const bool secondSplit = point == Split2 && rowCreatingPort > FinishLine && next.lapRowOpen;
    if (!opensRow && !closesLap && !secondSplit) {
        state.transponderTable[key] = next;
        return false;
    }

    const DriverInfo driver = Driver(point, n);
    // The row the split-1 passing opened, if it did: a missed split-1 loop
    // leaves none, and the finish then writes a row of its own rather than
    // overwrite the previous lap.
    const auto open = rowCreatingPort > FinishLine && next.lapRowOpen ? openRows.find(key) : openRows.end();
    PassingWrites writes{std::nullopt, ResumePointOf(p)};
    bool publish = false;
    if (opensRow) {
        // With a split-1 loop the lap's row is born there, so the sectors
        // show while the kart is still on its lap.
        LapRow row = NewLapRow(runner, now, driver);
        row.interm1 = int32_t(split);
        row.interm2 = 0;
        row.interm3 = 0;
        writes.row = row;
        next.lapRowOpen = true;
    } else if (secondSplit) {
        if (open != openRows.end()) {
            LapRow row = open->second;
            row.interm2 = int32_t(split);
            writes.row = row;
        }
    } else {
        LapRow row = open != openRows.end() ? open->second : NewLapRow(runner, now, driver);
        row.nGiro = lapNo;
        row.hits = p.hits;
        row.strength = p.strength;
        row.battlow = p.battlow;
        row.trTemp = p.trTemp;
        row.trVolt = p.trVolt;
        row.tempo = int32_t(lap);
        if (clockOutlivesRestart)
            row.tDecoder = T;
        if (pointConfigured[Split1 - 1] || pointConfigured[Split2 - 1])
            row.interm3 = int32_t(split); // from the last split loop to the line
        writes.row = row;
        next.lapRowOpen = false; // this lap is closed
        publish = !db.drivers.Listed(n) && (driver.pagato || !onlyRegistered);
    }
    // A correction of this runner's laps is on its way to the store: the
    // store computes them again with this row, once it has both.
    if (writes.row && state.correctionsUnderWay.count(key)) {
        writes.recompute = true;
        ++state.correctionsUnderWay[key];
        state.passedDuringCorrection[key] = true;
    }
    db.journal.Store(writes);

    state.transponderTable[key] = next;
    // The row of the lap under way is kept here as written: the finish
    // completes it even while the table cannot be read.
    if (next.lapRowOpen && writes.row)
        openRows[key] = *writes.row;
    else if (!next.lapRowOpen)
        openRows.erase(key);
    if (publish)
        PublishLap(n, lapNo, int32_t(lap), driver, now);
    if (writes.row)
        emit lapRowTaken(*writes.row);
    return true;
}

bool FreeLaps::StorePitPassing(const Passing &p, int16_t tipo)
{
    const QDateTime now = clock.now();
    // Pit loops are short and a kart rolling slowly over one is read twice.
    if (db.journal.RecentPit(p.transp, tipo, now))
        return false;
    const Runner runner = RunnerOf(db, p.transp, now);
    LapRow row;
    row.transp = p.transp;
    row.kart = runner.kart;
    row.data = now;
    row.hits = p.hits;
    row.strength = p.strength;
    row.battlow = p.battlow;
    row.trTemp = p.trTemp;
    row.trVolt = p.trVolt;
    row.tipo = tipo;
    PassingWrites writes{row, ResumePointOf(p)};
    db.journal.Store(writes);
    // After the pit lane the next timing passing starts a new run: the time
    // spent in the pits is no lap.
    if (const auto known = state.transponderTable.find(runner.Key()); known != state.transponderTable.end()) {
        known->second.lastFinishTime = 0;
        known->second.lastPassTime = 0;
    }
    const DriverInfo driver = db.drivers.NamesOpen() ? db.drivers.LookupDriver(p.transp) : DriverInfo{};
    emit lapPublished(FeedLap{p.transp, 0, now, 0, FeedDriverName(driver, p.transp), 0.0f});
    emit lapRowTaken(*writes.row);
    return true;
}

DriverInfo FreeLaps::Driver(int point, int32_t transp)
{
    if (point != state.rowCreatingPort && point != FinishLine)
        return {};
    const uint32_t tick = clock.tick();
    // Read on the store's queries thread: the passings after the answer
    // take the new lists.
    if (uint32_t(tick - namesRefreshTick) > NamesRefreshMs) {
        namesRefreshTick = blacklistRefreshTick = tick;
        db.RefreshDrivers(true);
    } else if (uint32_t(tick - blacklistRefreshTick) > BlacklistRefreshMs) {
        blacklistRefreshTick = tick;
        db.RefreshDrivers(false);
    }
    return db.drivers.NamesOpen() ? db.drivers.LookupDriver(transp) : DriverInfo{};
}

void FreeLaps::PublishLap(int32_t transp, int32_t lapNo, int32_t lap, const DriverInfo &driver,
                          const QDateTime &now)
{
    const float speed = LapSpeed(db.settings.lunghezza, lap);
    // A transponder nobody registered has no name to hold a record with.
    const QString recordName = (driver.cognome.isEmpty() && driver.nome.isEmpty())
                                   ? QString()
                                   : driver.cognome + QLatin1Char(' ') + driver.nome;
    // A double read, a cut lap or one over the maximum is shown and fed,
    // never a record.
    const int changed =
        CountedLap(lap, db.settings.tMinimo, db.settings.tMassimo) ? UpdateDayRecord(state.dayRecords, recordName, driver.categoria, lap) : -1;
    if (changed >= 0) {
        const QList<TDatiRecord> records = *state.dayRecords.Lock();
        emit dayRecordChanged(records, changed);
    }
    emit lapPublished(FeedLap{transp, lapNo, now, lap, FeedDriverName(driver, transp), speed});
}
