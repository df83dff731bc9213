// The drivers archive: the lookup list of (driver, transponder) pairs and
// the names the user gives a transponder.
#include "store/DataBase.h"
#include "store/SqlEngine.h"
#include "store/StoreLog.h"

// Empties and closes the list before anything else, so after a failed query lookups find no driver
// instead of the names read earlier. NamesOpen() tells a caller whether the load got through.
void TDataB::ReloadNames()
{
    names_.clear();
    namesOpen_ = false;
    if (!engine_)
        return;
    // Every driver once per transponder: first, second, each linked one.
    // The union merges repeated pairs; the lowest driver number comes first
    // and wins a transponder that two drivers carry.
    const QString n = engine_->NamesPrefix();
    // UNION compares whole rows, so a transponder entered both as transp and as a link of one
    // driver appears once, while two drivers sharing it keep a row each. ORDER BY 1, 5 sorts the
    // merged result by idx, then by transponder.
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
        QSqlQuery q = engine_->Run(sql);
        while (q.next()) {
            DriverRow row;
            row.idx = q.value(0).toInt();
            row.nome = StoreEngine::ReadText(q.value(1));
            row.cognome = StoreEngine::ReadText(q.value(2));
            row.cat = q.value(3).toInt();
            // Drivers without a transponder stay in the list for DriverExists, with transp left
            // empty so that no number matches them.
            if (!q.value(4).isNull())
                row.transp = q.value(4).toInt();
            row.pagato = q.value(5).toBool();
            row.categoria = StoreEngine::ReadText(q.value(6));
            names_.append(row);
        }
        // Set after the last row, so an open list is a complete one.
        namesOpen_ = true;
    } catch (const StoreError &e) {
        // The error ends here; callers of ReloadNames see it only through NamesOpen().
        qCWarning(lcStore) << "drivers list not loaded:" << e.what();
    }
}

bool TDataB::NamesOpen() const
{
    return namesOpen_;
}

// Returns a list of its own, which a later reload does not change.
QList<DriverRow> TDataB::Q_nomeTransp() const
{
    return names_;
}

// Scans in list order and stops at the first hit. An unknown transponder gives a default
// DriverInfo: empty texts, pagato false.
DriverInfo TDataB::LookupDriver(int32_t transp) const
{
    for (const DriverRow &row : names_) {
        if (row.transp == transp)
            return {row.nome, row.cognome, row.categoria, row.pagato};
    }
    return {};
}

// Both names must match in the same row: "ROSSI" and "mario" find Rossi Mario. Blanks count, so
// the texts should come trimmed.
bool TDataB::DriverExists(const QString &cognome, const QString &nome) const
{
    for (const DriverRow &row : names_) {
        if (row.cognome.compare(cognome, Qt::CaseInsensitive) == 0 && row.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TDataB::SaveDriverName(int32_t transp, const QString &cognome, const QString &nome)
{
    // Must come before OwnPrefix() and Run(), which go through the pointer. ReloadNames() just
    // returns without an engine, but a save must not be dropped silently.
    if (!engine_)
        throw StoreError("no database");
    const bool known = std::any_of(names_.cbegin(), names_.cend(), [&](const DriverRow &r) { return r.transp == transp; });
    // Names always go to the station's own drivers table, never to the
    // sibling program's archive.
    const QString own = engine_->OwnPrefix();
    const QString sql = known ? QStringLiteral("UPDATE %1nomi SET nome = :Pnome, cognome = :Pcognome WHERE transp = :Ptransp")
                              : QStringLiteral("INSERT INTO %1nomi (nome, cognome, transp) VALUES (:Pnome, :Pcognome, :Ptransp)");
    engine_->Run(sql.arg(own), {{":Pnome", StoreEngine::TextValue(nome, 20)},
                                {":Pcognome", StoreEngine::TextValue(cognome, 20)},
                                {":Ptransp", transp}});
    // Makes the new name visible to LookupDriver at once.
    ReloadNames();
}

std::pair<QString, QString> TDataB::SplitDriverName(const QString &text)
{
    const QString t = text.trimmed();
    const int blank = t.lastIndexOf(QLatin1Char(' '));
    // A single word has no blank and becomes the first of the pair, the cognome.
    if (blank < 0)
        return {t, QString()};
    return {t.left(blank), t.mid(blank + 1)};
}
