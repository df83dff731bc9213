#pragma once
// What a decoder made against what a station stored: counts by transponder,
// compared whole so that a lost and a doubled passing both show.

#include <QMap>
#include <QString>

// Rows of the lap table in a station's SQLite file, by transponder (read
// only, beside the running station).
QMap<int, int> RowsByTransponder(const QString &databaseFile);

// Passings the P3 simulator made (its --log file), by transponder.
QMap<int, int> PassingsByTransponder(const QString &simulatorLog);

int Total(const QMap<int, int> &counts);
