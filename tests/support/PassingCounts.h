#pragma once
// What a decoder made against what a station stored: counts by transponder,
// compared whole so that a lost and a doubled passing both show.

#include <QMap>
#include <QString>

#include <functional>

class QSqlQuery;

// One query on an SQLite file, read only, beside the station that writes
// it; each row to `row`. False when the file cannot be read.
bool ReadRows(const QString &databaseFile, const QString &sql, const std::function<void(const QSqlQuery &)> &row);

// The count a `SELECT COUNT(*) ...` gives on that file; -1 when it cannot be read.
int CountIn(const QString &databaseFile, const QString &countSql);

// Rows of the lap table in a station's SQLite file, by transponder (read
// only, beside the running station).
QMap<int, int> RowsByTransponder(const QString &databaseFile);

// Passings the P3 simulator made (its --log file), by transponder.
QMap<int, int> PassingsByTransponder(const QString &simulatorLog);

int Total(const QMap<int, int> &counts);

// Each transponder's lap rows as "nGiro/tempo in ms", in the table's order.
QMap<int, QStringList> LapsByTransponder(const QString &databaseFile);
// The same as a finish-line-only station times the simulator's passings:
// a transponder's first passing opens its run, each next one is a lap
// timed on the decoder's clock.
QMap<int, QStringList> ExpectedLapsByTransponder(const QString &simulatorLog);
