#include "store/ScheduleStore.h"

#include "store/SqlEngine.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QStringList>

QString SessionKindName(SessionKind kind)
{
    switch (kind) {
    case SessionKind::Practice:
        return QStringLiteral("practice");
    case SessionKind::Qualifying:
        return QStringLiteral("qualifying");
    case SessionKind::Race:
        return QStringLiteral("race");
    }
    return {};
}

QString SessionStateName(SessionState state)
{
    switch (state) {
    case SessionState::Pending:
        return QStringLiteral("pending");
    case SessionState::Waiting:
        return QStringLiteral("waiting");
    case SessionState::Running:
        return QStringLiteral("running");
    case SessionState::Ending:
        return QStringLiteral("ending");
    case SessionState::Done:
        return QStringLiteral("done");
    case SessionState::Skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

QString TransponderListText(const QList<int32_t> &list)
{
    QStringList words;
    for (int32_t t : list)
        words << QString::number(t);
    return words.join(QStringLiteral(", "));
}

QList<int32_t> ParseTransponderList(const QString &text, bool *ok)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QList<int32_t> list;
    bool allNumbers = true;
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts)) {
        bool number = false;
        const int t = word.toInt(&number);
        if (!number || t <= 0) {
            allNumbers = false;
            continue;
        }
        if (!list.contains(t))
            list.append(t);
    }
    if (ok)
        *ok = allNumbers;
    return list;
}

namespace {

// Wide enough for the karts of a rental track's session.
constexpr int ListWidth = 1000;
constexpr int NameWidth = 40;

template <typename Enum>
Enum Clamped(int value, Enum last)
{
    return value >= 0 && value <= int(last) ? Enum(value) : Enum(0);
}

ScheduledSession ReadSession(const QSqlQuery &q)
{
    const QSqlRecord r = q.record();
    const auto v = [&](const char *name) { return q.value(r.indexOf(QLatin1String(name))); };
    ScheduledSession s;
    s.idx = v("idx").toInt();
    s.name = StoreEngine::ReadText(v("nome"));
    s.kind = Clamped(v("tipo").toInt(), SessionKind::Race);
    s.minutes = v("minuti").toInt();
    s.laps = v("giri").toInt();
    s.entrants = ParseTransponderList(StoreEngine::ReadText(v("partecipanti")));
    s.startsItself = v("avvioAuto").toBool();
    s.pauseSeconds = v("pausa").toInt();
    s.gridFrom = v("grigliaDa").toInt();
    s.reversedTop = v("inverti").toInt();
    s.grid = ParseTransponderList(StoreEngine::ReadText(v("griglia")));
    s.state = Clamped(v("stato").toInt(), SessionState::Skipped);
    s.started = StoreEngine::ReadStamp(v("inizio"));
    s.ended = StoreEngine::ReadStamp(v("fine"));
    return s;
}

StoreBinds StateValues(const ScheduledSession &s)
{
    return {{":Pstato", int(s.state)},
            {":Pinizio", StoreEngine::StampValue(s.started)},
            {":Pfine", StoreEngine::StampValue(s.ended)},
            {":Pgriglia", StoreEngine::TextValue(TransponderListText(s.grid), ListWidth)},
            {":Pidx", s.idx}};
}

StoreBinds SessionValues(const ScheduledSession &s, int order)
{
    return StateValues(s) + StoreBinds{{":Pordine", order},
                                       {":Pnome", StoreEngine::TextValue(s.name, NameWidth)},
                                       {":Ptipo", int(s.kind)},
                                       {":Pminuti", s.minutes},
                                       {":Pgiri", s.laps},
                                       {":Ppartecipanti", StoreEngine::TextValue(TransponderListText(s.entrants), ListWidth)},
                                       {":PavvioAuto", s.startsItself},
                                       {":Ppausa", s.pauseSeconds},
                                       {":PgrigliaDa", s.gridFrom},
                                       {":Pinverti", s.reversedTop}};
}

} // namespace

QList<ScheduledSession> ScheduleStore::Sessions()
{
    QSqlQuery q = Engine().Run(Sql("SELECT * FROM scheduleFree ORDER BY ordine, idx"));
    QList<ScheduledSession> list;
    while (q.next())
        list.append(ReadSession(q));
    return list;
}

void ScheduleStore::SaveSchedule(QList<ScheduledSession> &sessions)
{
    StoreEngine &engine = Engine();
    QList<ScheduledSession> written = sessions;
    engine.Begin();
    try {
        QList<int32_t> kept;
        for (int k = 0; k < written.size(); ++k) {
            ScheduledSession &s = written[k];
            const StoreBinds values = SessionValues(s, k + 1);
            if (s.idx != 0 &&
                engine.Run(Sql("UPDATE scheduleFree SET ordine = :Pordine, nome = :Pnome, tipo = :Ptipo, "
                               "minuti = :Pminuti, giri = :Pgiri, partecipanti = :Ppartecipanti, "
                               "avvioAuto = :PavvioAuto, pausa = :Ppausa, grigliaDa = :PgrigliaDa, "
                               "inverti = :Pinverti, griglia = :Pgriglia, stato = :Pstato, inizio = :Pinizio, "
                               "fine = :Pfine WHERE idx = :Pidx"),
                           values)
                        .numRowsAffected() > 0) {
                kept.append(s.idx);
                continue;
            }
            QSqlQuery q = engine.Run(
                Sql("INSERT INTO scheduleFree (ordine, nome, tipo, minuti, giri, partecipanti, avvioAuto, pausa, "
                    "grigliaDa, inverti, griglia, stato, inizio, fine) VALUES (:Pordine, :Pnome, :Ptipo, :Pminuti, "
                    ":Pgiri, :Ppartecipanti, :PavvioAuto, :Ppausa, :PgrigliaDa, :Pinverti, :Pgriglia, :Pstato, "
                    ":Pinizio, :Pfine) RETURNING idx"),
                values);
            if (!q.next())
                throw StoreError("the new session has no key");
            s.idx = q.value(0).toInt();
            kept.append(s.idx);
        }
        QSqlQuery all = engine.Run(Sql("SELECT idx FROM scheduleFree"));
        QList<int32_t> gone;
        while (all.next())
            if (!kept.contains(all.value(0).toInt()))
                gone.append(all.value(0).toInt());
        for (int32_t idx : gone) {
            engine.Run(Sql("DELETE FROM sessionResultsFree WHERE sessione = :Pidx"), {{":Pidx", idx}});
            engine.Run(Sql("DELETE FROM scheduleFree WHERE idx = :Pidx"), {{":Pidx", idx}});
        }
        engine.Commit();
    } catch (const StoreError &) {
        engine.Rollback();
        throw;
    }
    sessions = written;
}

void ScheduleStore::SaveState(const ScheduledSession &s)
{
    Engine().Run(Sql("UPDATE scheduleFree SET stato = :Pstato, inizio = :Pinizio, fine = :Pfine, griglia = :Pgriglia "
                     "WHERE idx = :Pidx"),
                 StateValues(s));
}

void ScheduleStore::SaveResults(int32_t session, const QList<SessionResult> &results)
{
    StoreEngine &engine = Engine();
    engine.Begin();
    try {
        engine.Run(Sql("DELETE FROM sessionResultsFree WHERE sessione = :Psessione"), {{":Psessione", session}});
        for (const SessionResult &r : results)
            engine.Run(Sql("INSERT INTO sessionResultsFree (sessione, pos, transp, kart, nome, cognome, categ, nGiro, "
                           "best, tBest, tTotale) VALUES (:Psessione, :Ppos, :Ptransp, :Pkart, :Pnome, :Pcognome, "
                           ":Pcateg, :PnGiro, :Pbest, :PtBest, :PtTotale)"),
                       {{":Psessione", session},
                        {":Ppos", r.pos},
                        {":Ptransp", r.transp},
                        {":Pkart", r.kart},
                        {":Pnome", StoreEngine::TextValue(r.nome, 20)},
                        {":Pcognome", StoreEngine::TextValue(r.cognome, 20)},
                        {":Pcateg", StoreEngine::TextValue(r.categ, 10)},
                        {":PnGiro", r.laps},
                        {":Pbest", StoreEngine::TimeValue(r.best)},
                        {":PtBest", StoreEngine::StampValue(r.bestAt)},
                        {":PtTotale", StoreEngine::TimeValue(r.total)}});
        engine.Commit();
    } catch (const StoreError &) {
        engine.Rollback();
        throw;
    }
}

QList<SessionResult> ScheduleStore::Results(int32_t session)
{
    QSqlQuery q = Engine().Run(Sql("SELECT * FROM sessionResultsFree WHERE sessione = :Psessione ORDER BY pos, idx"),
                               {{":Psessione", session}});
    QList<SessionResult> list;
    const QSqlRecord r = q.record();
    const auto at = [&](const char *name) { return r.indexOf(QLatin1String(name)); };
    while (q.next()) {
        SessionResult s;
        s.pos = q.value(at("pos")).toInt();
        s.transp = q.value(at("transp")).toInt();
        s.kart = q.value(at("kart")).toInt();
        s.nome = StoreEngine::ReadText(q.value(at("nome")));
        s.cognome = StoreEngine::ReadText(q.value(at("cognome")));
        s.categ = StoreEngine::ReadText(q.value(at("categ")));
        s.laps = q.value(at("nGiro")).toInt();
        s.best = StoreEngine::ReadTime(q.value(at("best")));
        s.bestAt = StoreEngine::ReadStamp(q.value(at("tBest")));
        s.total = StoreEngine::ReadTime(q.value(at("tTotale")));
        list.append(s);
    }
    return list;
}
