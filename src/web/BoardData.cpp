#include "web/BoardData.h"

#include "core/LapTimeText.h"
#include "core/Runner.h"
#include "web/WebRows.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace {

// A lap that counts for a best: a lap row with a time, not under the minimum.
std::optional<int32_t> CountedTime(const LapRow &row, int minimumLapMs)
{
    const std::optional<int32_t> t = ShownTime(row.tempo);
    if (row.tipo != 0 || !t || *t < minimumLapMs)
        return std::nullopt;
    return t;
}

QJsonValue TimeOrNull(const std::optional<int32_t> &ms)
{
    return ms ? QJsonValue(FormatLapTime(false, false, *ms)) : QJsonValue();
}

QJsonValue MsOrNull(const std::optional<int32_t> &ms)
{
    return ms ? QJsonValue(*ms) : QJsonValue();
}

// A kart is one runner whichever transponders it carried.
int32_t RunnerKey(const LapRow &row)
{
    return Runner{row.transp, row.kart}.Key();
}

QJsonObject Who(const LapRow &row)
{
    QJsonObject o{{QStringLiteral("transponder"), row.transp},
                  {QStringLiteral("name"), WebDriverName(row.cognome, row.nome, row.transp)},
                  {QStringLiteral("category"), row.categ}};
    PutKart(o, row.kart);
    return o;
}

} // namespace

BoardSession CurrentSession(const QList<LapRow> &dayLaps, const SessionStatus &schedule, bool raceOn,
                            const std::optional<QDateTime> &raceEnd, const QDateTime &now)
{
    BoardSession s;
    const SessionState state = schedule.state;
    if (schedule.any && state != SessionState::Pending && state != SessionState::Skipped) {
        s.title = schedule.name;
        s.kindName = SessionKindName(schedule.kind);
        s.running = state == SessionState::Running || state == SessionState::Ending;
        if (state == SessionState::Waiting)
            s.startsInMs = schedule.pauseLeftMs;
        if (schedule.kind == SessionKind::Race) {
            s.kind = BoardSession::Kind::Race;
            s.laps = dayLaps;
            return s;
        }
        // The laps since it began: each kart's last lap, and the standings
        // while the schedule's own have nobody yet (laps it did not time).
        if (s.running)
            for (const LapRow &row : dayLaps)
                if (row.data >= schedule.started)
                    s.laps.append(row);
        if (!schedule.standings.isEmpty() || !s.running)
            s.scheduled = schedule.standings;
        return s;
    }
    if (raceOn) {
        s.kind = BoardSession::Kind::Race;
        s.kindName = QStringLiteral("race");
        s.title = QStringLiteral("Race");
        s.running = true;
        s.laps = dayLaps;
        return s;
    }
    // The newest stretch of laps without a quiet pause in it, begun a quiet
    // pause after the race: the karts out now, or the last to go out.
    const QDateTime practiceFrom = raceEnd ? raceEnd->addMSecs(BoardQuietMs) : QDateTime();
    for (int i = 0; i < dayLaps.size(); ++i) {
        const LapRow &row = dayLaps[i];
        if (raceEnd && row.data < practiceFrom)
            break;
        if (i > 0 && row.data.msecsTo(dayLaps[i - 1].data) >= BoardQuietMs)
            break;
        s.laps.append(row);
    }
    if (s.laps.isEmpty() && raceEnd) {
        s.kind = BoardSession::Kind::Race;
        s.kindName = QStringLiteral("race");
        s.title = QStringLiteral("Race");
        s.laps = dayLaps;
        return s;
    }
    s.running = !s.laps.isEmpty() && s.laps.first().data.msecsTo(now) < BoardQuietMs;
    return s;
}

QJsonArray PracticeStandings(const QList<LapRow> &laps, int minimumLapMs)
{
    struct Kart {
        const LapRow *newest = nullptr; // its name and category as they are now
        int laps = 0;
        std::optional<int32_t> best;
        std::optional<int32_t> last;
    };
    QHash<int32_t, Kart> karts;
    QList<int32_t> order; // runners by first sight, newest first: a stable tie-break
    for (const LapRow &row : laps) {
        if (row.tipo != 0 || !ShownTime(row.tempo))
            continue;
        Kart &k = karts[RunnerKey(row)];
        if (!k.newest) {
            k.newest = &row;
            k.last = ShownTime(row.tempo);
            order.append(RunnerKey(row));
        }
        ++k.laps;
        if (const std::optional<int32_t> t = CountedTime(row, minimumLapMs); t && (!k.best || *t < *k.best))
            k.best = t;
    }
    std::stable_sort(order.begin(), order.end(), [&karts](int32_t a, int32_t b) {
        const Kart &x = karts[a], &y = karts[b];
        if (x.best.has_value() != y.best.has_value())
            return x.best.has_value();
        if (x.best && *x.best != *y.best)
            return *x.best < *y.best;
        return x.laps > y.laps;
    });
    QJsonArray out;
    const std::optional<int32_t> fastest = order.isEmpty() ? std::nullopt : karts[order.first()].best;
    for (int i = 0; i < order.size(); ++i) {
        const Kart &k = karts[order[i]];
        QJsonObject o = Who(*k.newest);
        o.insert(QStringLiteral("position"), i + 1);
        o.insert(QStringLiteral("laps"), k.laps);
        o.insert(QStringLiteral("best"), TimeOrNull(k.best));
        o.insert(QStringLiteral("bestMs"), MsOrNull(k.best));
        o.insert(QStringLiteral("last"), TimeOrNull(k.last));
        o.insert(QStringLiteral("lastMs"), MsOrNull(k.last));
        o.insert(QStringLiteral("lastCut"), k.last && *k.last < minimumLapMs);
        o.insert(QStringLiteral("gap"), i > 0 && k.best && fastest ? BehindText(0, *k.best - *fastest) : QString());
        out.append(o);
    }
    return out;
}

QJsonArray ScheduledStandings(const QList<SessionResult> &results, const QList<LapRow> &laps, int minimumLapMs)
{
    QJsonArray out;
    const std::optional<int32_t> fastest = results.isEmpty() ? std::nullopt : results.first().best;
    for (const SessionResult &r : results) {
        const int32_t key = Runner{r.transp, r.kart}.Key();
        const auto newest = std::find_if(laps.begin(), laps.end(), [key](const LapRow &row) {
            return RunnerKey(row) == key && row.tipo == 0 && ShownTime(row.tempo);
        });
        const std::optional<int32_t> last = newest == laps.end() ? std::nullopt : ShownTime(newest->tempo);
        QJsonObject o{{QStringLiteral("position"), r.pos},
                      {QStringLiteral("transponder"), r.transp},
                      {QStringLiteral("name"), WebDriverName(r.cognome, r.nome, r.transp)},
                      {QStringLiteral("category"), r.categ},
                      {QStringLiteral("laps"), r.laps},
                      {QStringLiteral("best"), TimeOrNull(r.best)},
                      {QStringLiteral("bestMs"), MsOrNull(r.best)},
                      {QStringLiteral("last"), TimeOrNull(last)},
                      {QStringLiteral("lastMs"), MsOrNull(last)},
                      {QStringLiteral("lastCut"), last && *last < minimumLapMs},
                      {QStringLiteral("gap"), r.pos > 1 && r.best && fastest ? BehindText(0, *r.best - *fastest) : QString()}};
        PutKart(o, r.kart);
        out.append(o);
    }
    return out;
}

QJsonValue NewestLap(const QList<LapRow> &laps, const QList<LapRow> &dayLaps, int minimumLapMs)
{
    const auto newest = std::find_if(laps.begin(), laps.end(),
                                     [](const LapRow &r) { return r.tipo == 0 && ShownTime(r.tempo); });
    if (newest == laps.end())
        return QJsonValue();
    const std::optional<int32_t> t = CountedTime(*newest, minimumLapMs);
    const bool best = t && std::none_of(dayLaps.begin(), dayLaps.end(), [&](const LapRow &r) {
        const std::optional<int32_t> other = CountedTime(r, minimumLapMs);
        return RunnerKey(r) == RunnerKey(*newest) && other && *other < *t;
    });
    return LapJson(*newest, minimumLapMs, best);
}

QJsonArray DayBest(const QList<LapRow> &best, int count)
{
    QJsonArray out;
    QSet<int32_t> listed;
    for (const LapRow &row : best) {
        if (out.size() >= count)
            break;
        if (listed.contains(RunnerKey(row)))
            continue;
        listed.insert(RunnerKey(row));
        QJsonObject o = Who(row);
        o.insert(QStringLiteral("position"), out.size() + 1);
        o.insert(QStringLiteral("idx"), row.idx);
        o.insert(QStringLiteral("time"), TimeOrNull(ShownTime(row.tempo)));
        o.insert(QStringLiteral("timeMs"), MsOrNull(ShownTime(row.tempo)));
        out.append(o);
    }
    return out;
}
