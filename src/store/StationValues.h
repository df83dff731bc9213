#pragma once
// The station values (table impostaFree): what one station publishes for
// the others sharing its database, such as its decoder family and points.

#include "store/StoreTable.h"

class StationValues : public StoreTable {
public:
    // Never raise: a value that cannot be written or read is logged, and the
    // reader gets its default.
    void WriteStationValue(const QString &campo, const QString &valore);
    QString ReadStationValue(const QString &campo, const QString &defaultValue);
};
