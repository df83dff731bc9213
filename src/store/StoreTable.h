#pragma once
// What every part of the store shares: the open connection, handed over once
// the database is open. Before that (or after a failed start) every query
// raises StoreError("no database").

#include "store/StoreError.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class StoreEngine;

using StoreBinds = QList<std::pair<QString, QVariant>>;

class StoreTable {
public:
    void Attach(StoreEngine *engine) { engine_ = engine; }
    bool Attached() const { return engine_ != nullptr; }

protected:
    StoreEngine &Engine() const
    {
        if (!engine_)
            throw StoreError("no database");
        return *engine_;
    }

private:
    StoreEngine *engine_ = nullptr;
};
