#pragma once
// A second connection to the station's database, for a part of the station
// that reads on a thread of its own (the web pages): its questions never
// wait behind the timing's writes, and the timing never waits behind them.
// The same SQLite file (its write-ahead log lets readers and the writer go
// side by side), or a connection of its own to the same server.

#include "store/DriverStore.h"
#include "store/LapStore.h"
#include "store/RaceStore.h"
#include "store/ScheduleStore.h"

#include <QString>

#include <memory>

class StoreEngine;

// Where the station's tables are, as a value that can cross threads.
struct StoreAccess {
    bool server = false;
    QString file; // the SQLite file
    QString namesArchive; // the sibling program's drivers archive beside it, when attached
    QString addrServer;
    QString database;
    QString user;
    QString password;
    StationTables tables;
};

class StoreReader {
public:
    StoreReader();
    ~StoreReader();
    StoreReader(const StoreReader &) = delete;
    StoreReader &operator=(const StoreReader &) = delete;

    // Opens the connection on the calling thread, the only one that may use
    // it; false with the reason when it fails. Until it succeeds every
    // query raises StoreError.
    bool Open(const StoreAccess &access, QString *error);

    LapStore laps;
    RaceStore races;
    DriverStore drivers; // the blacklist; names come with the rows
    ScheduleStore schedule;

private:
    std::unique_ptr<StoreEngine> engine_;
};
