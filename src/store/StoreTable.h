#pragma once
// What every part of the store shares: the open connection and the names of
// the station's tables, handed over once the database is open. Before that
// (or after a failed start) every query raises StoreError("no database").

#include "store/StationTables.h"
#include "store/StoreError.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class StoreEngine;

using StoreBinds = QList<std::pair<QString, QVariant>>;

class StoreTable {
public:
    void Attach(StoreEngine *engine, const StationTables &tables = {})
    {
        engine_ = engine;
        tables_ = tables;
    }
    bool Attached() const { return engine_ != nullptr; }
    const StationTables &Tables() const { return tables_; }

protected:
    StoreEngine &Engine() const
    {
        if (!engine_)
            throw StoreError("no database");
        return *engine_;
    }
    // A query written with the shared table names, on this station's tables.
    QString Sql(const char *text) const { return tables_.Sql(QString::fromLatin1(text)); }

private:
    StoreEngine *engine_ = nullptr;
    StationTables tables_;
};
