// The drivers archive: the lookup list of (driver, transponder) pairs, the
// names the user gives a transponder, and the disabled transponders.
#include "store/DriverStore.h"

#include "store/SqlEngine.h"
#include "store/StoreLog.h"

// Loads the whole lookup list in one query and swaps it in when the last row has been read. The
// other name methods work on this copy and do not ask the database themselves, so a name added
// elsewhere stays unseen until this runs again.
void DriverStore::ReloadNames()
{
    if (!Attached()) {
        names_.clear();
        namesOpen_ = false;
        return;
    }
    // Every driver once per transponder: first, second, each linked one.
    // The union merges repeated pairs; the lowest driver number comes first
    // and wins a transponder that two drivers carry.
    const QString n = Engine().NamesPrefix();
    // The outer joins keep a driver who has no category or no linked transponder. Driver 4 with
    // transp 100, transp2 NULL and links to 100 and 200 gives three rows: 100, NULL and 200. The
    // one arg() call fills every %1.
    const QString sql =
        QStringLiteral("SELECT idx, nome, cognome, cat, transp, pagato, C.descriz AS categoria FROM %1nomi N "
                       "LEFT OUTER JOIN %1cat C ON C.num = N.cat "
                       "UNION "
                       "SELECT idx, nome, cognome, cat, transp2, pagato, C.descriz AS categoria FROM %1nomi N "
                       "LEFT OUTER JOIN %1cat C ON C.num = N.cat "
                       "UNION "
                       "SELECT idx, nome, cognome, cat, L.transp, pagato, C.descriz AS categoria FROM %1nomi N "
                       "LEFT OUTER JOIN %1linkTransp L ON N.idx = L.nomeid "
                       "LEFT OUTER JOIN %1cat C ON C.num = N.cat "
                       "ORDER BY 1, 5")
            .arg(n);
    try {
        QSqlQuery q = Engine().Run(sql);
        // Rows gather in a local list, so an error halfway leaves names_ and namesOpen_ as they
        // were.
        QList<DriverRow> names;
        while (q.next()) {
            DriverRow row;
            row.idx = q.value(0).toInt();
            row.nome = StoreEngine::ReadText(q.value(1));
            row.cognome = StoreEngine::ReadText(q.value(2));
            row.cat = q.value(3).toInt();
            // A NULL stays an empty optional; toInt() would turn it into 0, which a lookup for
            // transponder 0 would match.
            if (!q.value(4).isNull())
                row.transp = q.value(4).toInt();
            row.pagato = q.value(5).toBool();
            row.categoria = StoreEngine::ReadText(q.value(6));
            names.append(row);
        }
        names_ = std::move(names);
        namesOpen_ = true;
    } catch (const StoreError &e) {
        // A server away for a while leaves the names as last read.
        qCWarning(lcStore) << "drivers list not loaded:" << e.what();
    }
}

// True from the first successful load on. A failed reload does not reset it; a reload while not
// attached does.
bool DriverStore::NamesOpen() const
{
    return namesOpen_;
}

void DriverStore::SetNames(const QList<DriverRow> &names)
{
    names_ = names;
    namesOpen_ = true;
}

QList<DriverRow> DriverStore::Q_nomeTransp() const
{
    return names_;
}

// The first match wins, so the query's order by idx decides: if drivers 3 and 7 both carry 5001,
// driver 3 is returned. A row with an empty transp equals no number.
DriverInfo DriverStore::LookupDriver(int32_t transp) const
{
    for (const DriverRow &row : names_) {
        if (row.transp == transp)
            return {row.nome, row.cognome, row.categoria, row.pagato};
    }
    return {};
}

bool DriverStore::DriverExists(const QString &cognome, const QString &nome) const
{
    for (const DriverRow &row : names_) {
        if (row.cognome.compare(cognome, Qt::CaseInsensitive) == 0 && row.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An error raised by the write passes to the caller and skips the reload, so names_ keeps its old
// content.
void DriverStore::SaveDriverName(int32_t transp, const QString &cognome, const QString &nome)
{
    // The loaded list picks the statement, not the table, so it has to be loaded before a save:
    // with an empty list the choice is INSERT.
    const bool known = std::any_of(names_.cbegin(), names_.cend(), [&](const DriverRow &r) { return r.transp == transp; });
    // Names always go to the station's own drivers table, never to the
    // sibling program's archive.
    const QString own = Engine().OwnPrefix();
    const QString sql = known ? QStringLiteral("UPDATE %1nomi SET nome = :Pnome, cognome = :Pcognome WHERE transp = :Ptransp")
                              : QStringLiteral("INSERT INTO %1nomi (nome, cognome, transp) VALUES (:Pnome, :Pcognome, :Ptransp)");
    // The 20 given with both names is the figure LapValues passes for the nome and cognome of a
    // lap row.
    Engine().Run(sql.arg(own), {{":Pnome", StoreEngine::TextValue(nome, 20)},
                                {":Pcognome", StoreEngine::TextValue(cognome, 20)},
                                {":Ptransp", transp}});
    ReloadNames();
}

// Splits at the last blank, so a surname of several words stays whole: "De Rossi Mario" gives "De
// Rossi" and "Mario". Blank text gives two empty strings.
std::pair<QString, QString> DriverStore::SplitDriverName(const QString &text)
{
    const QString t = text.trimmed();
    const int blank = t.lastIndexOf(QLatin1Char(' '));
    if (blank < 0)
        return {t, QString()};
    return {t.left(blank), t.mid(blank + 1)};
}

bool DriverStore::IsBlacklisted(int32_t transp)
{
    try {
        QSqlQuery q = Engine().Run(Sql("SELECT transp FROM blacklist WHERE transp = :Ptransp"),
                                   {{":Ptransp", transp}});
        const bool listed = q.next();
        if (listed)
            blacklist_.insert(transp);
        else
            blacklist_.remove(transp);
        return listed;
    } catch (const StoreError &e) {
        // Laps go on while the server is away: they are fed as the list
        // last said.
        if (!e.connectionLost())
            throw;
        return blacklist_.contains(transp);
    }
}

void DriverStore::AddToBlacklist(int32_t transp)
{
    Engine().Run(Sql("INSERT INTO blacklist (transp) VALUES (:Ptransp) ON CONFLICT (transp) DO NOTHING"),
                        {{":Ptransp", transp}});
    blacklist_.insert(transp);
}

void DriverStore::RemoveFromBlacklist(int32_t transp)
{
    Engine().Run(Sql("DELETE FROM blacklist WHERE transp = :Ptransp"), {{":Ptransp", transp}});
    blacklist_.remove(transp);
}

QList<int32_t> DriverStore::BlacklistRows()
{
    QSqlQuery q = Engine().Run(Sql("SELECT transp FROM blacklist ORDER BY transp"));
    QList<int32_t> rows;
    while (q.next())
        rows.append(q.value(0).toInt());
    SetBlacklist(rows);
    return rows;
}

void DriverStore::SetBlacklist(const QList<int32_t> &rows)
{
    blacklist_ = QSet<int32_t>(rows.cbegin(), rows.cend());
}

void DriverStore::ClearBlacklist()
{
    Engine().Run(Sql("DELETE FROM blacklist"));
    blacklist_.clear();
}
