#include "support/PassingCounts.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

QMap<int, int> RowsByTransponder(const QString &databaseFile)
{
    QMap<int, int> rows;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("passing-counts"));
        c.setDatabaseName(databaseFile);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(QStringLiteral("SELECT transp, COUNT(*) FROM girifree GROUP BY transp"), c);
            while (q.next())
                rows[q.value(0).toInt()] = q.value(1).toInt();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("passing-counts"));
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
