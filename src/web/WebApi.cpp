#include "web/WebApi.h"

#include "core/LapTimeText.h"
#include "station/StationRuntime.h"
#include "store/DriverStore.h"
#include "store/LapStore.h"
#include "store/RaceStore.h"
#include "store/StoreError.h"
#include "web/BoardData.h"
#include "web/WebLog.h"
#include "web/WebRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTime>

#include <chrono>
#include <optional>
#include <variant>

namespace {

constexpr auto JsonType = "application/json; charset=utf-8";
constexpr auto CsvType = "text/csv; charset=utf-8";

// A parameter that failed its check: the 400's message.
struct BadParameter {
    // Empty means that no fault was found, which is how UnknownParameters reports success.
    QString message;
};

// Callers look for BadParameter with get_if and return before they take the value, since std::get
// throws on the wrong alternative.
template <typename T>
using Checked = std::variant<T, BadParameter>;

// Stops at the first name not in the list. Names are compared exactly, so "Date" is refused where
// "date" is known, and the echoed name is cut to 32 characters.
BadParameter UnknownParameters(const QUrlQuery &query, const QStringList &known)
{
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        if (!known.contains(item.first))
            return {QStringLiteral("unknown parameter \"%1\"").arg(item.first.left(32))};
    return {};
}

// yyyy-MM-dd; today when missing.
Checked<QDate> Day(const QUrlQuery &query, const QDate &today)
{
    // Today stands in just for an absent parameter: an empty "date=" is present, fails to parse
    // and is refused.
    if (!query.hasQueryItem(QStringLiteral("date")))
        return today;
    const QString text = query.queryItemValue(QStringLiteral("date"), QUrl::FullyDecoded);
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The length check holds the text to the ten-character form. 2026-02-30 has that form but is
    // no real day, so it fails as well.
    if (!d.isValid() || text.size() != 10)
        return BadParameter{QStringLiteral("bad date \"%1\": expected yyyy-mm-dd").arg(text.left(32))};
    return d;
}

// A transponder number, or the driver's last name looked up; -1 for every
// transponder.
Checked<int32_t> Transponder(const QUrlQuery &query, LapStore &laps)
{
    const bool byNumber = query.hasQueryItem(QStringLiteral("transp"));
    const bool byName = query.hasQueryItem(QStringLiteral("name"));
    if (byNumber && byName)
        return BadParameter{QStringLiteral("give transp or name, not both")};
    if (byNumber) {
        const QString text = query.queryItemValue(QStringLiteral("transp"), QUrl::FullyDecoded);
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 1 || n > WebApi::MaxTransponder || text.size() > 8 || !text.front().isDigit())
            return BadParameter{QStringLiteral("bad transponder \"%1\": expected 1 to %2")
                                    .arg(text.left(32))
                                    .arg(WebApi::MaxTransponder)};
        return int32_t(n);
    }
    if (byName) {
        const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).trimmed();
        if (name.isEmpty() || name.size() > WebApi::MaxNameLength)
            return BadParameter{QStringLiteral("bad name: 1 to %1 characters").arg(WebApi::MaxNameLength)};
        if (const std::optional<LapRow> found = laps.Q_findNome(name))
            return found->transp;
        return BadParameter{QStringLiteral("no laps of a driver named \"%1\"").arg(name)};
    }
    return -1;
}

QString ClockText(int64_t ms)
{
    // Negative values are held at zero and whole days are cut off, which keeps the value within
    // what QTime accepts: 3725000 gives 01:02:05, and 25 hours give 01:00:00.
    return QTime::fromMSecsSinceStartOfDay(int(std::max<int64_t>(ms, 0) % 86400000)).toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

int64_t WebRace::SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t WebRace::ElapsedNow() const
{
    if (state == RaceMode::State::Stopped || !clockStarted)
        return elapsedMs;
    return elapsedMs + (SteadyMs() - takenAtMs);
}

WebContext StationWebContext(StationRuntime &runtime)
{
    const RaceMode &race = runtime.timing().race;
    WebContext c;
    c.now = runtime.store().Clock();
    c.minimumLapMs = runtime.store().settings.tMinimo * 1000;
    c.maximumLapSeconds = runtime.store().settings.tMassimo;
    c.onlyRegistered = runtime.timing().freeLaps.onlyRegistered;
    c.race.state = race.RaceState();
    c.race.clockStarted = race.raceClockStarted;
    c.race.elapsedMs = race.ElapsedMs();
    c.race.takenAtMs = WebRace::SteadyMs();
    c.race.controls = runtime.EffectiveRaceControls();
    c.race.leaderLaps = race.leaderLaps;
    if (!runtime.clientStation()) {
        c.session.status = runtime.schedule().Current();
        // A session that is over stands as its kept results (the board's
        // results page).
        if (c.session.status.state == SessionState::Done && c.session.status.kind != SessionKind::Race)
            c.session.status.standings = runtime.schedule().Results(c.session.status.idx);
    }
    c.session.takenAtMs = WebRace::SteadyMs();
    return c;
}

WebReply WebReply::Json(const QJsonObject &o, int status)
{
    // The empty last field leaves fileName unset, so the reply is not a download.
    return {status, JsonType, QJsonDocument(o).toJson(QJsonDocument::Compact), {}};
}

WebReply WebReply::Error(int status, const QString &message)
{
    // Errors are JSON even when the path asked for CSV.
    return Json(QJsonObject{{QStringLiteral("error"), message}}, status);
}

WebReply WebApi::Get(const QString &path, const QUrlQuery &query)
{
    const bool csv = path.endsWith(QLatin1String(".csv"));
    const QString name = csv ? path.chopped(4) : path;
    try {
        if (name == QLatin1String("/api/laps"))
            return Laps(query, csv);
        if (name == QLatin1String("/api/best"))
            return Best(query, csv);
        if (name == QLatin1String("/api/session") && !csv) {
            if (const BadParameter bad = UnknownParameters(query, {}); !bad.message.isEmpty())
                return WebReply::Error(400, bad.message);
            return WebReply::Json({{QStringLiteral("session"), SessionJson(context.session)}});
        }
        if (name == QLatin1String("/api/race")) {
            if (const BadParameter bad = UnknownParameters(query, {}); !bad.message.isEmpty())
                return WebReply::Error(400, bad.message);
            return RaceReply(csv);
        }
        if (path == QLatin1String("/api/board")) {
            if (const BadParameter bad = UnknownParameters(query, {}); !bad.message.isEmpty())
                return WebReply::Error(400, bad.message);
            return WebReply::Json(Board());
        }
    } catch (const StoreError &e) {
        qCWarning(lcWeb) << "store query failed:" << e.what();
        return WebReply::Error(503, QStringLiteral("the lap store cannot be read now"));
    }
    return WebReply::Error(404, QStringLiteral("no such page"));
}

WebReply WebApi::Laps(const QUrlQuery &query, bool csv)
{
    if (const BadParameter bad = UnknownParameters(query, {"date", "transp", "name"}); !bad.message.isEmpty())
        return WebReply::Error(400, bad.message);
    const Checked<QDate> day = Day(query, context.now().date());
    if (const auto *bad = std::get_if<BadParameter>(&day))
        return WebReply::Error(400, bad->message);
    const Checked<int32_t> transp = Transponder(query, laps);
    if (const auto *bad = std::get_if<BadParameter>(&transp))
        return WebReply::Error(400, bad->message);
    const QDate date = std::get<QDate>(day);
    const int32_t who = std::get<int32_t>(transp);
    const QList<LapRow> rows = laps.Q_selGiri(who, date);
    if (csv) {
        QString file = QStringLiteral("laps-%1").arg(date.toString(Qt::ISODate));
        if (who > 0)
            file += QStringLiteral("-T%1").arg(who);
        return {200, CsvType, LapsCsv(rows, MinimumLapMs()), file + QLatin1String(".csv")};
    }
    QJsonObject o{{QStringLiteral("date"), date.toString(Qt::ISODate)},
                  {QStringLiteral("laps"), LapsJson(rows, MinimumLapMs())}};
    if (who > 0)
        o.insert(QStringLiteral("transponder"), who);
    return WebReply::Json(o);
}

WebReply WebApi::Best(const QUrlQuery &query, bool csv)
{
    if (const BadParameter bad = UnknownParameters(query, {"date"}); !bad.message.isEmpty())
        return WebReply::Error(400, bad.message);
    const Checked<QDate> day = Day(query, context.now().date());
    if (const auto *bad = std::get_if<BadParameter>(&day))
        return WebReply::Error(400, bad->message);
    const QDate date = std::get<QDate>(day);
    const QList<LapRow> best = laps.Q_migliori(MinimumLapMs() / 1000, context.maximumLapSeconds, date);
    if (csv)
        return {200, CsvType, LapsCsv(best, MinimumLapMs()),
                QStringLiteral("best-%1.csv").arg(date.toString(Qt::ISODate))};
    QJsonArray bestLaps;
    for (const LapRow &r : best)
        bestLaps.append(LapJson(r, MinimumLapMs(), true));
    QJsonArray categories;
    for (const LapRow &r : laps.Q_loadRecord(date, MinimumLapMs() / 1000, context.maximumLapSeconds, false))
        categories.append(LapJson(r, MinimumLapMs(), true));
    return WebReply::Json({{QStringLiteral("date"), date.toString(Qt::ISODate)},
                           {QStringLiteral("best"), bestLaps},
                           {QStringLiteral("categories"), categories}});
}

WebReply WebApi::RaceReply(bool csv)
{
    if (csv)
        return {200, CsvType,
                RaceCsv(RaceStandings(races.RaceRows(RaceOrder::ByLaps), races.Penalties()), MinimumLapMs()),
                QStringLiteral("race.csv")};
    return WebReply::Json(Race());
}

QJsonObject WebApi::Race()
{
    return RaceJson(races.RaceRows(RaceOrder::ByLaps));
}

QJsonObject WebApi::RaceJson(const QList<RaceRow> &raceRows)
{
    const WebRace &race = context.race;
    const QList<RaceStanding> standings = RaceStandings(raceRows, races.Penalties());
    QJsonArray rows;
    for (const RaceStanding &s : standings)
        rows.append(RaceStandingJson(s, MinimumLapMs()));

    const RaceControls &controls = race.controls;
    const int64_t elapsed = race.ElapsedNow();
    QString state, text;
    switch (race.state) {
    case RaceMode::State::Running: state = QStringLiteral("running"); text = ClockText(elapsed); break;
    case RaceMode::State::Ending: state = QStringLiteral("ending"); text = QStringLiteral("In Stop"); break;
    case RaceMode::State::Stopped:
        state = standings.isEmpty() ? QStringLiteral("none") : QStringLiteral("finished");
        text = standings.isEmpty() ? QString() : QStringLiteral("FINE!");
        break;
    }
    QString remaining;
    if (race.state == RaceMode::State::Running && race.clockStarted) {
        if (controls.laps > 0)
            remaining = QStringLiteral("%1 L").arg(std::max(0, controls.laps - race.leaderLaps));
        else if (controls.minutes > 0)
            remaining = ClockText(int64_t(controls.minutes) * 60000 - elapsed);
    }
    return {{QStringLiteral("state"), state},
            {QStringLiteral("stateText"), text},
            {QStringLiteral("elapsedMs"), qint64(elapsed)},
            {QStringLiteral("remaining"), remaining},
            {QStringLiteral("minutes"), controls.minutes},
            {QStringLiteral("laps"), controls.laps},
            {QStringLiteral("leaderLaps"), race.leaderLaps},
            {QStringLiteral("standings"), rows}};
}

QJsonValue SessionJson(const WebSession &session)
{
    const SessionStatus &s = session.status;
    if (!s.any)
        return QJsonValue::Null;
    // The clock of a running session went on since it was taken.
    const int64_t since = s.state == SessionState::Running || s.state == SessionState::Ending
                              ? WebRace::SteadyMs() - session.takenAtMs
                              : 0;
    const auto orNull = [](int64_t ms) { return ms < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(qint64(ms)); };
    QJsonArray standings;
    const std::optional<int32_t> first = s.standings.isEmpty() ? std::nullopt : s.standings.first().best;
    for (const SessionResult &r : s.standings) {
        QString gap;
        if (r.pos > 1 && r.best && first)
            gap = QStringLiteral("+") + FormatLapTime(false, false, std::max(0, *r.best - *first));
        standings.append(QJsonObject{
            {QStringLiteral("pos"), r.pos},
            {QStringLiteral("transp"), r.transp},
            {QStringLiteral("kart"), r.kart},
            {QStringLiteral("name"), (r.cognome + QLatin1Char(' ') + r.nome).trimmed()},
            {QStringLiteral("laps"), r.laps},
            {QStringLiteral("best"), r.best ? FormatLapTime(false, false, *r.best) : QString()},
            {QStringLiteral("gap"), gap}});
    }
    return QJsonObject{{QStringLiteral("name"), s.name},
                       {QStringLiteral("kind"), SessionKindName(s.kind)},
                       {QStringLiteral("state"), SessionStateName(s.state)},
                       {QStringLiteral("minutes"), s.minutes},
                       {QStringLiteral("laps"), s.laps},
                       {QStringLiteral("elapsedMs"), qint64(s.elapsedMs + since)},
                       {QStringLiteral("remainingMs"),
                        orNull(s.remainingMs < 0 ? -1 : std::max<int64_t>(0, s.remainingMs - since))},
                       {QStringLiteral("leaderLaps"), s.leaderLaps},
                       {QStringLiteral("pauseLeftMs"),
                        orNull(s.pauseLeftMs < 0 ? -1
                                                 : std::max<int64_t>(0, s.pauseLeftMs - (WebRace::SteadyMs() -
                                                                                         session.takenAtMs)))},
                       {QStringLiteral("next"), s.nextName},
                       {QStringLiteral("standings"), standings}};
}

QJsonObject WebApi::Board()
{
    const QDateTime now = context.now();
    const QList<int32_t> disabled = drivers.BlacklistRows();
    const auto shown = [&](const LapRow &r) { return WebShows(r, disabled.contains(r.transp), context.onlyRegistered); };
    QList<LapRow> day = laps.Q_selGiri(-1, now.date());
    day.removeIf([&](const LapRow &r) { return !shown(r); });
    const QList<RaceRow> raceRows = races.RaceRows(RaceOrder::ByLaps);
    std::optional<QDateTime> raceEnd;
    for (const RaceRow &r : raceRows)
        if (r.data.date() == now.date() && (!raceEnd || r.data > *raceEnd))
            raceEnd = r.data;
    const bool raceOn = context.race.state != RaceMode::State::Stopped;
    const BoardSession session = CurrentSession(day, context.session.status, raceOn, raceEnd, now);
    QJsonObject about{{QStringLiteral("kind"), session.kindName},
                      {QStringLiteral("title"), session.title},
                      {QStringLiteral("running"), session.running}};
    if (session.startsInMs >= 0)
        about.insert(QStringLiteral("startsInMs"), qint64(session.startsInMs));
    QJsonObject o{{QStringLiteral("session"), about}, {QStringLiteral("now"), now.toString(Qt::ISODate)}};
    if (session.kind == BoardSession::Kind::Race) {
        QJsonObject race = RaceJson(raceRows);
        o.insert(QStringLiteral("standings"), race.take(QStringLiteral("standings")));
        o.insert(QStringLiteral("race"), race);
    } else if (session.scheduled) {
        o.insert(QStringLiteral("standings"), ScheduledStandings(*session.scheduled, session.laps, MinimumLapMs()));
    } else {
        o.insert(QStringLiteral("standings"), PracticeStandings(session.laps, MinimumLapMs()));
    }
    o.insert(QStringLiteral("lastLap"), NewestLap(session.laps, day, MinimumLapMs()));
    QList<LapRow> best = laps.Q_migliori(MinimumLapMs() / 1000, context.maximumLapSeconds, now.date());
    best.removeIf([&](const LapRow &r) { return !shown(r); });
    o.insert(QStringLiteral("dayBest"), DayBest(best, BoardDayBest));
    return o;
}
