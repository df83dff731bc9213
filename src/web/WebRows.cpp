#include "web/WebRows.h"

#include "codec/TimeValues.h"
#include "core/LapTimeText.h"
#include "core/Runner.h"

#include <QHash>

#include <algorithm>

namespace {

QString TimeText(const std::optional<int32_t> &ms)
{
    return ms ? FormatLapTime(false, false, *ms) : QString();
}

QString MsText(const std::optional<int32_t> &ms)
{
    return ms ? QString::number(*ms) : QString();
}

// Text and milliseconds of a time; null for none.
void PutTime(QJsonObject &o, const QString &key, const std::optional<int32_t> &ms)
{
    // Both keys are written even without a time, so "split1" and "split1Ms" are present in each
    // lap, as null if need be.
    o.insert(key, ms ? QJsonValue(TimeText(ms)) : QJsonValue());
    o.insert(key + QLatin1String("Ms"), ms ? QJsonValue(*ms) : QJsonValue());
}

bool IsCut(const std::optional<int32_t> &ms, int minimumLapMs)
{
    // A missing time is not cut, and neither is one equal to the minimum: with 20000, a lap of
    // 19999 is cut and one of 20000 is not.
    return ms && *ms < minimumLapMs;
}

QString LapTimeCell(const std::optional<int32_t> &ms, int minimumLapMs)
{
    // The word replaces just the readable time; the milliseconds column beside it keeps the
    // measured value.
    return IsCut(ms, minimumLapMs) ? QStringLiteral("cut") : TimeText(ms);
}

} // namespace

void PutKart(QJsonObject &o, int32_t kart)
{
    if (kart > 0)
        o.insert(QStringLiteral("kart"), kart);
}

QString BehindText(int laps, int64_t ms)
{
    if (laps > 0)
        return QStringLiteral("+%1 L").arg(laps);
    return QLatin1Char('+') + FormatLapTime(false, false, std::max<int64_t>(ms, 0));
}

QString WebDriverName(const QString &cognome, const QString &nome, int32_t transp)
{
    // Trimming removes the joining space when one part is missing; with both missing the
    // transponder number stands in.
    const QString name = (cognome + QLatin1Char(' ') + nome).trimmed();
    return name.isEmpty() ? QString::number(transp) : name;
}

QString LapKind(int16_t tipo)
{
    switch (tipo) {
    case 1: return QStringLiteral("pitIn");
    case 2: return QStringLiteral("pitOut");
    default: return QStringLiteral("lap");
    }
}

bool WebShows(const LapRow &row, bool disabled, bool onlyRegistered)
{
    if ((row.tipo == 0 && row.tempo.value_or(0) <= 0) || disabled)
        return false;
    return row.tipo != 0 || row.pagato || !onlyRegistered;
}

std::optional<int32_t> ShownTime(const std::optional<int32_t> &ms)
{
    // NoLapYetMs is a positive marker, so it needs its own test besides the one for zero and
    // below.
    if (!ms || *ms <= 0 || *ms == NoLapYetMs)
        return std::nullopt;
    return ms;
}

QJsonObject LapJson(const LapRow &row, int minimumLapMs, bool best)
{
    QJsonObject o;
    o.insert(QStringLiteral("idx"), row.idx);
    o.insert(QStringLiteral("transponder"), row.transp);
    PutKart(o, row.kart);
    o.insert(QStringLiteral("kind"), LapKind(row.tipo));
    o.insert(QStringLiteral("lap"), row.nGiro);
    o.insert(QStringLiteral("name"), WebDriverName(row.cognome, row.nome, row.transp));
    o.insert(QStringLiteral("category"), row.categ);
    o.insert(QStringLiteral("at"), row.data.toString(Qt::ISODateWithMs));
    const std::optional<int32_t> lap = ShownTime(row.tempo);
    PutTime(o, QStringLiteral("time"), lap);
    PutTime(o, QStringLiteral("split1"), ShownTime(row.interm1));
    PutTime(o, QStringLiteral("split2"), ShownTime(row.interm2));
    PutTime(o, QStringLiteral("split3"), ShownTime(row.interm3));
    o.insert(QStringLiteral("cut"), IsCut(lap, minimumLapMs));
    o.insert(QStringLiteral("best"), best);
    return o;
}

QJsonArray LapsJson(const QList<LapRow> &rows, int minimumLapMs)
{
    // A kart is one runner across the transponders it carried.
    const auto runner = [](const LapRow &r) { return r.kart > 0 ? -r.kart : r.transp; };
    QHash<int32_t, int> bestRow; // runner -> index of its best lap
    for (int i = 0; i < rows.size(); ++i) {
        const std::optional<int32_t> t = ShownTime(rows[i].tempo);
        if (rows[i].tipo != 0 || !t || *t < minimumLapMs)
            continue;
        const auto found = bestRow.constFind(runner(rows[i]));
        if (found == bestRow.constEnd() || *t < *rows[*found].tempo)
            bestRow.insert(runner(rows[i]), i);
    }
    QJsonArray out;
    for (int i = 0; i < rows.size(); ++i)
        out.append(LapJson(rows[i], minimumLapMs, bestRow.value(runner(rows[i]), -1) == i));
    return out;
}

QList<RaceStanding> RaceStandings(const QList<RaceRow> &rows, const QList<RacePenalty> &penalties)
{
    QList<RaceStanding> out;
    for (int i = 0; i < rows.size(); ++i) {
        RaceStanding s{rows[i], i + 1, {}, {}, {}};
        for (const RacePenalty &p : penalties)
            if (!p.removed && p.racer == Runner{rows[i].transp, rows[i].kart}.Key())
                s.penalties.append(p);
        if (i > 0 && rows[i].nGiro > 0 && !rows[i].squalificato) {
            const RaceRow &leader = rows.first();
            const RaceRow &ahead = rows[i - 1];
            const int64_t total = rows[i].tTotale.value_or(0);
            s.gap = BehindText(leader.nGiro - rows[i].nGiro, total - leader.tTotale.value_or(0));
            s.interval = BehindText(ahead.nGiro - rows[i].nGiro, total - ahead.tTotale.value_or(0));
        }
        out.append(s);
    }
    return out;
}

QJsonObject RaceStandingJson(const RaceStanding &s, int minimumLapMs)
{
    const RaceRow &r = s.row;
    QJsonObject o;
    o.insert(QStringLiteral("position"), s.position);
    o.insert(QStringLiteral("transponder"), r.transp);
    PutKart(o, r.kart);
    o.insert(QStringLiteral("name"), WebDriverName(r.cognome, r.nome, r.transp));
    o.insert(QStringLiteral("category"), r.categ);
    o.insert(QStringLiteral("laps"), r.nGiro);
    const std::optional<int32_t> last = ShownTime(r.tempo);
    PutTime(o, QStringLiteral("last"), last);
    o.insert(QStringLiteral("lastCut"), IsCut(last, minimumLapMs));
    PutTime(o, QStringLiteral("best"), ShownTime(r.best));
    PutTime(o, QStringLiteral("total"), ShownTime(r.tTotale));
    o.insert(QStringLiteral("gap"), s.gap);
    o.insert(QStringLiteral("interval"), s.interval);
    o.insert(QStringLiteral("disqualified"), r.squalificato);
    QJsonArray penalties;
    for (const RacePenalty &p : s.penalties) {
        static const char *const kinds[] = {"", "time", "laps", "stopAndGo", "disqualified"};
        QJsonObject j{{QStringLiteral("kind"), QLatin1String(kinds[std::clamp(int(p.kind), 0, 4)])},
                      {QStringLiteral("reason"), p.reason}};
        if (p.kind == RacePenalty::AddedTime)
            j.insert(QStringLiteral("ms"), p.value);
        else if (p.kind == RacePenalty::LapsTaken)
            j.insert(QStringLiteral("laps"), p.value);
        penalties.append(j);
    }
    o.insert(QStringLiteral("penalties"), penalties);
    return o;
}

QByteArray CsvLine(const QStringList &fields)
{
    QStringList cells;
    for (QString f : fields) {
        // A cell with a comma, quote or line break is wrapped in quotes and its own quotes are
        // doubled: a,"b" becomes "a,""b""".
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n'))
            || f.contains(QLatin1Char('\r')))
            f = QLatin1Char('"') + f.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        cells.append(f);
    }
    return cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QString CsvText(const QString &text)
{
    // A spreadsheet may take a cell that starts with one of these characters as a formula; the
    // apostrophe makes it text, so =1+1 becomes '=1+1.
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

QByteArray LapsCsv(const QList<LapRow> &rows, int minimumLapMs)
{
    // The names must stay in step with the cells built below. With no rows the result is this line
    // alone.
    QByteArray out = CsvLine({"transponder", "name", "category", "kind", "lap", "at", "time", "timeMs",
                              "split1", "split1Ms", "split2", "split2Ms", "split3", "split3Ms"});
    for (const LapRow &r : rows) {
        const std::optional<int32_t> lap = ShownTime(r.tempo);
        const std::optional<int32_t> s1 = ShownTime(r.interm1), s2 = ShownTime(r.interm2),
                                     s3 = ShownTime(r.interm3);
        out += CsvLine({QString::number(r.transp), CsvText(WebDriverName(r.cognome, r.nome, r.transp)), CsvText(r.categ),
                        LapKind(r.tipo), QString::number(r.nGiro), r.data.toString(Qt::ISODateWithMs),
                        LapTimeCell(lap, minimumLapMs), MsText(lap), TimeText(s1), MsText(s1), TimeText(s2),
                        MsText(s2), TimeText(s3), MsText(s3)});
    }
    return out;
}

namespace {
// "+5 s (kerb cut); -1 lap (...)": the page's language, English.
QString PenaltiesText(const QList<RacePenalty> &penalties)
{
    QStringList out;
    for (const RacePenalty &p : penalties) {
        QString what;
        switch (p.kind) {
        case RacePenalty::AddedTime: what = QStringLiteral("+%1 s").arg(p.value / 1000.0); break;
        case RacePenalty::LapsTaken: what = QStringLiteral("-%1 lap%2").arg(p.value).arg(p.value == 1 ? "" : "s"); break;
        case RacePenalty::StopAndGo: what = QStringLiteral("stop and go"); break;
        case RacePenalty::Disqualified: what = QStringLiteral("disqualified"); break;
        }
        out << QStringLiteral("%1 (%2)").arg(what, p.reason);
    }
    return out.join(QStringLiteral("; "));
}
} // namespace

QByteArray RaceCsv(const QList<RaceStanding> &standings, int minimumLapMs)
{
    QByteArray out = CsvLine({"position", "transponder", "name", "category", "laps", "total", "totalMs",
                              "last", "lastMs", "best", "bestMs", "gap", "interval", "penalties", "disqualified"});
    for (const RaceStanding &s : standings) {
        const RaceRow &r = s.row;
        const std::optional<int32_t> last = ShownTime(r.tempo), best = ShownTime(r.best),
                                     total = ShownTime(r.tTotale);
        out += CsvLine({QString::number(s.position), QString::number(r.transp),
                        CsvText(WebDriverName(r.cognome, r.nome, r.transp)), CsvText(r.categ), QString::number(r.nGiro),
                        TimeText(total), MsText(total), LapTimeCell(last, minimumLapMs), MsText(last),
                        TimeText(best), MsText(best), s.gap, s.interval, CsvText(PenaltiesText(s.penalties)),
                        r.squalificato ? QStringLiteral("1") : QStringLiteral("0")});
    }
    return out;
}
