#include "support/PassingCounts.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTime>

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

namespace {

// Each passing of the simulator's log: transponder and decoder time.
void ForEachLogged(const QString &simulatorLog, const std::function<void(int transp, qint64 decoderUs)> &passing)
{
    QFile file(simulatorLog);
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.readLine(); // the heading
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        if (fields.size() > 2)
            passing(fields.at(1).toInt(), fields.at(2).toLongLong());
    }
}

} // namespace

QMap<int, int> PassingsByTransponder(const QString &simulatorLog)
{
    QMap<int, int> passings;
    ForEachLogged(simulatorLog, [&](int transp, qint64) { ++passings[transp]; });
    return passings;
}

QMap<int, QStringList> LapsByTransponder(const QString &databaseFile)
{
    QMap<int, QStringList> laps;
    ReadRows(databaseFile, QStringLiteral("SELECT transp, nGiro, tempo FROM girifree ORDER BY idx"),
             [&](const QSqlQuery &q) {
                 const QTime tempo = QTime::fromString(q.value(2).toString(), QStringLiteral("HH:mm:ss.zzz"));
                 laps[q.value(0).toInt()] << QStringLiteral("%1/%2").arg(q.value(1).toInt()).arg(tempo.msecsSinceStartOfDay());
             });
    return laps;
}

QMap<int, QStringList> ExpectedLapsByTransponder(const QString &simulatorLog)
{
    QMap<int, QStringList> laps;
    QMap<int, qint64> lastMs;
    ForEachLogged(simulatorLog, [&](int transp, qint64 decoderUs) {
        const qint64 ms = decoderUs / 1000;
        QStringList &mine = laps[transp];
        mine << (lastMs.contains(transp) ? QStringLiteral("%1/%2").arg(mine.size()).arg(ms - lastMs[transp])
                                         : QStringLiteral("0/0"));
        lastMs[transp] = ms;
    });
    return laps;
}

int Total(const QMap<int, int> &counts)
{
    int total = 0;
    for (int n : counts)
        total += n;
    return total;
}
