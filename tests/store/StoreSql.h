#pragma once
// SQL on a station's SQLite file through a connection of its own, the way
// another program would write it (drivers, categories), and a driver added
// that way with the names reloaded.

#include "store/DataBase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

inline bool StoreSql(TDataB &db, const QString &sql)
{
    db.journal.WaitWritten(); // the writer is done with the file
    const QString name = QStringLiteral("test-store-sql");
    bool ok = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(db.dbFolder + QLatin1String(TDataB::DatabaseFileName));
        ok = c.open();
        if (ok) {
            QSqlQuery q(c);
            ok = q.exec(sql);
            if (!ok)
                qWarning() << sql << q.lastError().text();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A driver with a category, registered or not, then the names reloaded.
inline bool AddDriver(TDataB &db, int transp, const QString &cognome, const QString &nome, const QString &category,
                      bool pagato)
{
    const bool ok = StoreSql(db, QStringLiteral("INSERT INTO cat (descriz) VALUES ('%1')").arg(category)) &&
                    StoreSql(db, QStringLiteral("INSERT INTO nomi (transp, transp2, nome, cognome, cat, pagato) "
                                                "VALUES (%1, 0, '%2', '%3', (SELECT MAX(num) FROM cat), %4)")
                                     .arg(transp)
                                     .arg(nome, cognome)
                                     .arg(pagato ? 1 : 0));
    db.drivers.ReloadNames();
    return ok;
}
