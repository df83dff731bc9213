#pragma once
// The fields of a lap row as they travel to and from a table: the lap table
// and the spool keep them alike.

#include "store/LapStore.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Reads lap rows by field name; PostgreSQL hands the names back in lower
// case, QSqlRecord::indexOf ignores case. A field the table lacks reads empty.
class LapReader {
public:
    explicit LapReader(const QSqlRecord &r);
    LapRow Read(const QSqlQuery &q) const;

private:
    static constexpr int FieldCount = 23;
    int at_[FieldCount];
};

// Every field of a row but idx: the column names, their placeholders (in
// the same order), and the values bound to them.
QString LapFieldNames();
QString LapFieldPlaceholders();
StoreBinds LapValues(const LapRow &r);
