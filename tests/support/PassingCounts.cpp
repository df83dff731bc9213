/*
 * Counts passings from two sides, a database and a simulator log, into maps of one shape. ReadRows
 * runs the SQL for CountIn and RowsByTransponder, which pass it a lambda that picks the values out
 * of a row; PassingsByTransponder parses text instead.
 */
#include "support/PassingCounts.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

bool ReadRows(const QString &databaseFile, const QString &sql, const std::function<void(const QSqlQuery &)> &row)
{
    bool read = false;
    {
        // The inner block ends the life of c and q before removeDatabase, as Qt wants no
        // connection or query left that uses the name.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-reader"));
        c.setDatabaseName(databaseFile);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(c);
            read = q.exec(sql);
            while (read && q.next())
                row(q);
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-reader"));
    return read;
}

int CountIn(const QString &databaseFile, const QString &countSql)
{
    int count = -1;
    ReadRows(databaseFile, countSql, [&](const QSqlQuery &q) { count = q.value(0).toInt(); });
    return count;
}

QMap<int, int> RowsByTransponder(const QString &databaseFile)
{
    QMap<int, int> rows;
    ReadRows(databaseFile, QStringLiteral("SELECT transp, COUNT(*) FROM girifree GROUP BY transp"),
             [&](const QSqlQuery &q) { rows[q.value(0).toInt()] = q.value(1).toInt(); });
    return rows;
}

QMap<int, int> PassingsByTransponder(const QString &simulatorLog)
{
    QMap<int, int> passings;
    QFile file(simulatorLog);
    if (!file.open(QIODevice::ReadOnly))
        return passings;
    file.readLine(); // the heading
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        // A blank line splits into one empty field and is not counted; the transponder is the
        // second field.
        if (fields.size() > 1)
            ++passings[fields.at(1).toInt()];
    }
    return passings;
}

int Total(const QMap<int, int> &counts)
{
    int total = 0;
    for (int n : counts)
        total += n;
    return total;
}
