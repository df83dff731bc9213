#include "print/ReportData.h"

#include "codec/TimeValues.h"
#include "core/LapTimeText.h"
#include "core/RaceMode.h"
#include "print/PitPairs.h"
#include "print/ReportCaptions.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>
#include <set>

namespace {

// A row written before its driver was named prints the name he has now; a
// named row keeps its own, as a rented transponder changes hands. The grids
// show rows the same way.
LapRow Named(TDataB &db, LapRow r)
{
    if (r.cognome.isEmpty() && r.nome.isEmpty() && db.drivers.NamesOpen()) {
        const DriverInfo d = db.drivers.LookupDriver(r.transp);
        r.cognome = d.cognome;
        r.nome = d.nome;
        if (r.categ.isEmpty())
            r.categ = d.categoria;
    }
    return r;
}

using kainjow::mustache::data;

const QString DateTimeFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");
const QString TimeFormat = QStringLiteral("hh:mm:ss");

// A lap or split as a sheet prints it: blank when there is none.
QString TimeText(const std::optional<int32_t> &ms, bool alwaysMinutes = false)
{
    // Null, zero, negative and the NoLapYetMs marker all count as no time, so callers can pass a
    // column as it was read.
    if (!ms || *ms <= 0 || *ms == NoLapYetMs)
        return {};
    return FormatLapTime(alwaysMinutes, false, *ms);
}

// A lap time column of one driver: "no" when disabled, "cut" under the
// minimum lap time (the lap's own time decides for its splits too).
QString LapColumn(const std::optional<int32_t> &column, const std::optional<int32_t> &lap, bool disabled,
                  int minimumSeconds)
{
    if (disabled)
        return QStringLiteral("no");
    // The limit is in seconds and the lap in milliseconds: with a minimum of 20, a lap of 19999 is
    // "cut" and one of 20000 prints. The disabled test comes first, so a short lap of a disabled
    // transponder shows "no".
    if (lap && *lap < minimumSeconds * 1000)
        return QStringLiteral("cut");
    return TimeText(column);
}

// A duration as hh:mm:ss, "-" for none.
QString Duration(std::optional<int64_t> ms)
{
    if (!ms || *ms <= 0)
        return QStringLiteral("-");
    // Fractions of a second are dropped: 3725900 ms gives 3725 s, printed as 01:02:05. A positive
    // time under one second therefore prints as 00:00:00, not "-".
    const int64_t s = *ms / 1000;
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                             static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
}

void Set(data &d, const char *name, const QString &text) { d.set(name, Text(text)); }

data Variables(const ReportVariables &vars)
{
    data d;
    Set(d, "descrizione", vars.descrizione);
    Set(d, "versione", vars.versione);
    Set(d, "titolo", vars.titolo);
    Set(d, "stampato", vars.stampato.toString(DateTimeFormat));
    d.set("numeriKart", data(vars.numeriKart));
    d.set("testo", Captions());
    return d;
}

// Both spellings of a name two data sets spell differently.
void SetBoth(data &d, const char *a, const char *b, const QString &text)
{
    Set(d, a, text);
    Set(d, b, text);
}

// A list row; every other one is striped on the sheet.
data Row(const data &list)
{
    data row;
    // Counts the rows already in the list, so a row must be made before it is appended. The first
    // row sees size 0 and is plain, the second sees 1 and is striped.
    row.set("dispari", data(list.list_value().size() % 2 == 1));
    return row;
}

// Behind the winner: time on the same lap, else laps down.
QString RaceGap(int laps, const std::optional<int32_t> &total, int leaderLaps, const std::optional<int32_t> &leaderTotal)
{
    if (laps == leaderLaps && total && leaderTotal)
        return QStringLiteral("+") + FormatLapTime(false, false, std::max(0, *total - *leaderTotal));
    if (laps == leaderLaps - 1)
        return QCoreApplication::translate("ReportData", "+1 giro");
    if (laps < leaderLaps)
        return QCoreApplication::translate("ReportData", "+%n giri", nullptr, leaderLaps - laps);
    return {};
}

// The kart's number, where a kart carried the transponder; a row of none
// has no kart at all, so a template's {{#kart}} section leaves it out.
void SetKart(data &d, int32_t kart)
{
    if (kart > 0)
        Set(d, "kart", QString::number(kart));
}

QString FullName(const QString &cognome, const QString &nome)
{
    // Trimming removes the joining space when either half of the name is empty.
    return (cognome + QLatin1Char(' ') + nome).trimmed();
}

} // namespace

QString DescriptionLine(std::optional<QDate> date)
{
    if (!date)
        return {};
    return QCoreApplication::translate("ReportData", "Tempi del: %1").arg(date->toString(QStringLiteral("dd/MM/yyyy")));
}

QList<QDate> LapSheet::Days() const
{
    // The set removes duplicates and sorts, so each day appears once, earliest first, even when
    // laps and passings share it.
    std::set<QDate> days;
    for (const QList<LapRow> *rows : {&laps, &pits})
        for (const LapRow &r : *rows)
            days.insert(r.data.date());
    return {days.begin(), days.end()};
}

LapSheet CollectLapSheet(TDataB &db, int32_t transp, int32_t kart, std::optional<QDate> date,
                         const LapSheetChoice &choice)
{
    LapSheet sheet;
    sheet.transp = transp;
    sheet.kart = kart;
    sheet.date = date;
    // Newest first, laps and pit passings of the day (or of every day).
    const QList<LapRow> rows = kart > 0 ? db.laps.Q_selGiriKart(kart, date) : db.laps.Q_selGiri(transp, date);
    for (const LapRow &r : rows) {
        if (sheet.cognome.isEmpty() && sheet.nome.isEmpty()) {
            sheet.cognome = r.cognome;
            sheet.nome = r.nome;
            sheet.categ = r.categ;
        }
        // A lap under the minimum lap time is cut, never the best; nor is a
        // pass of a second or less (a loop read twice).
        const bool lap = r.tipo == 0 && r.tempo && *r.tempo > 0 && *r.tempo != NoLapYetMs;
        if (lap && CountedLap(*r.tempo, db.settings.tMinimo, db.settings.tMassimo) && (!sheet.best || *r.tempo < *sheet.best))
            sheet.best = r.tempo;
        if (choice.onlyUnprinted && r.flStampa)
            continue;
        if (r.tipo > 0)
            sheet.pits.prepend(r);
        else if (lap)
            sheet.laps.append(r);
    }
    switch (choice.order) {
    case LapSheetChoice::Order::Best:
        std::stable_sort(sheet.laps.begin(), sheet.laps.end(),
                         [](const LapRow &a, const LapRow &b) { return *a.tempo < *b.tempo; });
        break;
    case LapSheetChoice::Order::Oldest:
        std::reverse(sheet.laps.begin(), sheet.laps.end());
        break;
    case LapSheetChoice::Order::Newest:
        break;
    }
    return sheet;
}

ReportData LapSheetData(TDataB &db, const LapSheet &sheet, const QString &typedName, const ReportVariables &vars)
{
    data d = Variables(vars);
    const bool disabled = db.drivers.IsBlacklisted(sheet.transp);
    const int minimum = db.settings.tMinimo;
    const std::optional<int32_t> &best = sheet.best;

    data nome;
    Set(nome, "transp", QString::number(sheet.transp));
    SetKart(nome, sheet.kart);
    Set(nome, "nome", typedName.isEmpty() ? FullName(sheet.cognome, sheet.nome) : typedName);
    Set(nome, "categ", sheet.categ);
    const QString bestText = TimeText(best, true);
    Set(nome, "tmeglio", bestText);
    Set(nome, "tMeglio", bestText);
    Set(nome, "meglio", disabled ? QStringLiteral("no") : bestText);
    Set(nome, "giri", QString::number(sheet.laps.size()));
    d.set("nome", nome);

    data giri{data::type::list};
    bool splits = false;
    for (const LapRow &r : sheet.laps) {
        data row = Row(giri);
        SetBoth(row, "ngiro", "nGiro", QString::number(r.nGiro));
        Set(row, "data", r.data.toString(DateTimeFormat));
        Set(row, "ora", r.data.toString(TimeFormat));
        row.set("flmeglio", data(best && r.tempo == best));
        Set(row, "tgiro", LapColumn(r.tempo, r.tempo, disabled, minimum));
        Set(row, "interm1", LapColumn(r.interm1, r.tempo, disabled, minimum));
        Set(row, "interm2", LapColumn(r.interm2, r.tempo, disabled, minimum));
        Set(row, "interm3", LapColumn(r.interm3, r.tempo, disabled, minimum));
        splits = splits || r.interm1.value_or(0) > 0 || r.interm2.value_or(0) > 0 || r.interm3.value_or(0) > 0;
        giri << row;
    }
    d.set("giri", giri);
    d.set("intermedi", data(splits));

    QList<PitPassing> passings;
    for (const LapRow &r : sheet.pits)
        passings.append({r.tipo, r.data});
    data pits{data::type::list};
    for (const PitPair &p : PairPitPassings(passings)) {
        data row = Row(pits);
        Set(row, "pitin", p.pitIn ? p.pitIn->toString(TimeFormat) : QStringLiteral("-"));
        Set(row, "pitout", p.pitOut ? p.pitOut->toString(TimeFormat) : QStringLiteral("-"));
        Set(row, "parz", Duration(p.partialMs));
        Set(row, "totale", Duration(p.totalMs));
        Set(row, "totsec", p.totalMs >= 1000 ? QString::number(p.totalMs / 1000) : QStringLiteral("-"));
        pits << row;
    }
    d.set("pit", data(!passings.isEmpty()));
    d.set("giriPIT", pits);
    return d;
}

ReportData BestLapsData(TDataB &db, const QDate &date, const ReportVariables &vars)
{
    data d = Variables(vars);
    data rows{data::type::list};
    int pos = 0;
    for (const LapRow &stored : db.laps.Q_migliori(db.settings.tMinimo, db.settings.tMassimo, date)) {
        const LapRow r = Named(db, stored);
        data row = Row(rows);
        Set(row, "pos", QString::number(++pos));
        Set(row, "transp", QString::number(r.transp));
        SetKart(row, r.kart);
        Set(row, "data", r.data.toString(DateTimeFormat));
        Set(row, "ora", r.data.toString(TimeFormat));
        Set(row, "nome", FullName(r.cognome, r.nome));
        Set(row, "categ", r.categ);
        const bool disabled = db.drivers.IsBlacklisted(r.transp);
        SetBoth(row, "tMeglio", "tmeglio", disabled ? QStringLiteral("no") : TimeText(r.tempo));
        rows << row;
    }
    d.set("migliori", rows);
    return d;
}

ReportData TodayData(TDataB &db, const QDate &day, const ReportVariables &vars, bool *any)
{
    // One line per driver of the day (transponder and name), in the order
    // they first went on track.
    struct Driver {
        LapRow first;
        int laps = 0;
        int32_t lastLap = 0;
        std::optional<int32_t> best;
    };
    QList<Driver> drivers;
    QMap<std::tuple<int32_t, QString, QString>, qsizetype> index;
    QList<LapRow> rows = db.laps.Q_selGiri(-1, day);
    std::reverse(rows.begin(), rows.end()); // oldest first
    for (const LapRow &stored : rows) {
        if (stored.tipo > 0)
            continue;
        // A driver named during the day is one line, not one before and one after.
        const LapRow r = Named(db, stored);
        // A kart is one line across the transponders it carried.
        const auto key = std::make_tuple(r.kart > 0 ? -r.kart : r.transp, r.cognome, r.nome);
        auto it = index.find(key);
        if (it == index.end())
            it = index.insert(key, drivers.size()), drivers.append({r});
        Driver &dr = drivers[*it];
        ++dr.laps;
        dr.lastLap = std::max(dr.lastLap, r.nGiro);
        if (r.tempo && CountedLap(*r.tempo, db.settings.tMinimo, db.settings.tMassimo) && (!dr.best || *r.tempo < *dr.best))
            dr.best = r.tempo;
    }
    data d = Variables(vars);
    data list{data::type::list};
    for (const Driver &dr : drivers) {
        const LapRow &r = dr.first;
        data row = Row(list);
        Set(row, "totale", QString::number(dr.laps));
        Set(row, "idx", QString::number(r.idx));
        Set(row, "transp", QString::number(r.transp));
        SetKart(row, r.kart);
        Set(row, "data", r.data.toString(DateTimeFormat));
        Set(row, "ora", r.data.toString(TimeFormat));
        SetBoth(row, "nGiro", "ngiro", QString::number(dr.lastLap));
        Set(row, "tempo", TimeText(r.tempo));
        Set(row, "meglio", db.drivers.IsBlacklisted(r.transp) ? QStringLiteral("no") : TimeText(dr.best));
        Set(row, "nome", r.nome);
        Set(row, "cognome", r.cognome);
        Set(row, "categ", r.categ);
        row.set("pagato", data(r.pagato));
        list << row;
    }
    d.set("nomiOggi", list);
    if (any)
        *any = !drivers.isEmpty();
    return d;
}

ReportData RaceData(TDataB &db, const ReportVariables &vars)
{
    const int minimum = db.settings.tMinimo;
    const auto lapText = [minimum](const std::optional<int32_t> &ms) {
        if (ms && *ms > 0 && *ms != NoLapYetMs && *ms < minimum * 1000)
            return QStringLiteral("cut");
        return TimeText(ms);
    };
    data d = Variables(vars);
    data standings{data::type::list};
    data allLaps{data::type::list};
    const QList<RaceRow> rows = db.races.RaceRows(RaceOrder::ByLaps);
    const QList<RacePenalty> penalties = db.races.Penalties();
    int pos = 0;
    for (const RaceRow &r : rows) {
        data row = Row(standings);
        ++pos;
        // A disqualified racer is listed last, without a place.
        Set(row, "pos", r.squalificato ? QStringLiteral("DSQ") : QString::number(pos));
        row.set("primo", data(pos == 1));
        Set(row, "idx", QString::number(r.idx));
        Set(row, "transp", QString::number(r.transp));
        SetKart(row, r.kart);
        SetBoth(row, "nGiro", "ngiro", QString::number(r.nGiro));
        Set(row, "tempo", lapText(r.tempo));
        Set(row, "tTotale", TimeText(r.tTotale));
        Set(row, "best", TimeText(r.best));
        Set(row, "data", r.data.toString(DateTimeFormat));
        Set(row, "tTransp", TimeText(r.tTransp));
        row.set("battlow", data(r.battlow));
        Set(row, "hits", r.hits < 0 ? QString() : QString::number(r.hits));
        Set(row, "strength", r.strength < 0 ? QString() : QString::number(r.strength));
        Set(row, "trVolt", QString::number(r.trVolt, 'f', 1));
        Set(row, "trTemp", QString::number(r.trTemp, 'f', 0));
        Set(row, "nome", r.nome);
        Set(row, "cognome", r.cognome);
        Set(row, "categ", r.categ);
        // In the language of the print, from the penalties in force.
        QStringList given;
        for (const RacePenalty &p : penalties)
            if (!p.removed && p.racer == Runner{r.transp, r.kart}.Key())
                given << RaceMode::PenaltyText(p);
        Set(row, "penalita", given.join(QStringLiteral(", ")));
        row.set("squalificato", data(r.squalificato));
        const RaceRow &leader = rows.first();
        Set(row, "distacco",
            r.squalificato || pos == 1 ? QString() : RaceGap(r.nGiro, r.tTotale, leader.nGiro, leader.tTotale));
        data laps{data::type::list};
        for (const RaceLapRow &l : db.races.RaceLaps(r.transp, r.kart)) {
            if (l.nGiro <= 0)
                continue;
            data lap;
            Set(lap, "transp", QString::number(l.transp));
            SetKart(lap, l.kart);
            SetBoth(lap, "nGiro", "ngiro", QString::number(l.nGiro));
            Set(lap, "tempo", lapText(l.tempo));
            Set(lap, "nome", r.nome);
            Set(lap, "cognome", r.cognome);
            Set(lap, "categ", r.categ);
            laps << lap;
            allLaps << lap;
        }
        row.set("giriGara", laps);
        standings << row;
    }
    d.set("gara", standings);
    d.set("giriGara", allLaps);
    // The penalties in force, each with its reason.
    data inForce{data::type::list};
    for (const RacePenalty &p : penalties) {
        if (p.removed)
            continue;
        data row = Row(inForce);
        const auto racer = std::find_if(rows.begin(), rows.end(),
                                        [&p](const RaceRow &r) { return Runner{r.transp, r.kart}.Key() == p.racer; });
        Set(row, "transp", QString::number(racer != rows.end() ? racer->transp : p.racer));
        Set(row, "cognome", racer != rows.end() ? racer->cognome : QString());
        Set(row, "nome", racer != rows.end() ? racer->nome : QString());
        Set(row, "penalita", RaceMode::PenaltyText(p));
        Set(row, "motivo", p.reason);
        Set(row, "ora", p.data.time().toString(QStringLiteral("hh:mm:ss")));
        inForce << row;
    }
    d.set("conPenalita", data(!inForce.list_value().empty()));
    d.set("penalitaGara", inForce);
    return d;
}

QString SessionKindText(SessionKind kind)
{
    switch (kind) {
    case SessionKind::Practice:
        return QCoreApplication::translate("ReportData", "Prove libere");
    case SessionKind::Qualifying:
        return QCoreApplication::translate("ReportData", "Qualifica");
    case SessionKind::Race:
        return QCoreApplication::translate("ReportData", "Gara");
    }
    return {};
}

ReportData SessionData(TDataB &db, int32_t session, const ReportVariables &vars, bool *found)
{
    data d = Variables(vars);
    std::optional<ScheduledSession> s;
    for (const ScheduledSession &one : db.schedule.Sessions())
        if (one.idx == session)
            s = one;
    if (found)
        *found = s.has_value();
    if (!s)
        return d;
    Set(d, "nomeSessione", s->name);
    Set(d, "tipoSessione", SessionKindText(s->kind));
    Set(d, "inizio", s->started.toString(DateTimeFormat));
    Set(d, "fine", s->ended.toString(DateTimeFormat));
    Set(d, "griglia", TransponderListText(s->grid));
    const QList<SessionResult> results = db.schedule.Results(session);
    data rows{data::type::list};
    for (const SessionResult &r : results) {
        data row = Row(rows);
        Set(row, "pos", QString::number(r.pos));
        row.set("primo", data(r.pos == 1));
        Set(row, "transp", QString::number(r.transp));
        SetKart(row, r.kart);
        Set(row, "nome", r.nome);
        Set(row, "cognome", r.cognome);
        Set(row, "categ", r.categ);
        Set(row, "giri", QString::number(r.laps));
        Set(row, "best", TimeText(r.best));
        Set(row, "tTotale", TimeText(r.total));
        // Behind the first: a race by laps and time, the others by best lap.
        const SessionResult &first = results.first();
        QString gap;
        if (r.pos > 1 && s->kind == SessionKind::Race)
            gap = RaceGap(r.laps, r.total, first.laps, first.total);
        else if (r.pos > 1 && r.best && first.best)
            gap = QStringLiteral("+") + FormatLapTime(false, false, std::max(0, *r.best - *first.best));
        Set(row, "distacco", gap);
        rows << row;
    }
    d.set("sessione", rows);
    return d;
}
