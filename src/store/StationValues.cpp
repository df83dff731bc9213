#include "store/StationValues.h"

#include "store/SqlEngine.h"
#include "store/StoreLog.h"

void StationValues::WriteStationValue(const QString &campo, const QString &valore)
{
    try {
        const StoreBinds bind = {{":Pcampo", StoreEngine::TextValue(campo, 20)},
                                 {":Pvalore", StoreEngine::TextValue(valore, 250)}};
        QSqlQuery q = Engine().Run(Sql("UPDATE impostaFree SET valore = :Pvalore WHERE campo = :Pcampo"), bind);
        if (q.numRowsAffected() <= 0)
            Engine().Run(Sql("INSERT INTO impostaFree (campo, valore) VALUES (:Pcampo, :Pvalore)"), bind);
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "station value" << campo << "not written:" << e.what();
    }
}

QString StationValues::ReadStationValue(const QString &campo, const QString &defaultValue)
{
    try {
        QSqlQuery q = Engine().Run(Sql("SELECT valore FROM impostaFree WHERE campo = :Pcampo"),
                                   {{":Pcampo", StoreEngine::TextValue(campo, 20)}});
        if (q.next())
            return q.value(0).toString();
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "station value" << campo << "not read:" << e.what();
    }
    return defaultValue;
}
