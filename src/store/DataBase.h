#pragma once
// TDataB: the lap store. It opens the database connection (an SQLite file
// of its own, or a shared PostgreSQL server) and the settings, in order, and
// hands out what the database keeps by table: laps, races, drivers,
// station values and the day's schedule.
//
// Start-up entry point for the application:
//
//     StoreFolders folders = StoreFolders::Standard();
//     OpenOutcome out = TDataB::Open(folders);
//     for (const StartupMessage &m : out.messages) show an error box m.text;
//     if (!out.db) {                       // the database server failed
//         if (out.messages.last().kind == StartupMessage::ServerConnection &&
//             ask TDataB::GiveUpServerQuestion() with Yes/No == Yes)
//             SettingsStore(folders.config).GiveUpServer();
//         exit(1);
//     }
//
// TDataB never shows a window: failures of start-up come back as messages,
// failures of a query raise StoreError (the caller swallows it where one bad
// event must not stop the station). It is used from one thread only; the
// passings' writes go through the journal to a writer thread of their own.

#include "store/CorrectionStore.h"
#include "store/DriverStore.h"
#include "store/KartStore.h"
#include "store/LapJournal.h"
#include "store/LapStore.h"
#include "store/RaceStore.h"
#include "store/ResumeStore.h"
#include "store/ScheduleStore.h"
#include "store/StationSettings.h"
#include "store/StationValues.h"
#include "store/StoreQueries.h"
#include "store/StoreReader.h"
#include "store/StoreTransaction.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class StoreEngine;

// The folders a station works in; each can be pointed elsewhere for tests.
struct StoreFolders {
    QString config;  // settings file and secrets
    QString data;    // dbFolder and the default drivers archive live under it
    QString temp;    // privateFolder
    QString program; // folder of the executable
    static StoreFolders Standard();
};

// One box the application shows while starting, in order, with an OK button.
struct StartupMessage {
    enum Kind {
        ServerConnection, // "Server connection error!!..." then the IDS_2 question, exit 1
        DatabaseCreation, // local schema failed; the station goes on
        DriversArchivePath, // IDS_1; the station's own drivers tables are used
        DriversOpen,        // IDS_3; laps are stored without names
        SettingError,       // a setting the station cannot work with; exit 1,
                            // without offering to give up the server
    };
    Kind kind;
    QString text;
};

class TDataB;

struct OpenOptions {
    bool useKeychain = true;             // false: secrets only in the 0600 file
    std::function<QDateTime()> clock;    // PC date and time; the system clock when empty
    QString serverDatabase = QStringLiteral("vortak5"); // database of the stations on a server
};

struct OpenOutcome {
    std::unique_ptr<TDataB> db; // null: the station must end with exit code 1
    QList<StartupMessage> messages;
};

class TDataB {
public:
    // The start-up sequence: settings, folders, database (local file or
    // server), schema, drivers archive.
    static OpenOutcome Open(const StoreFolders &folders, const OpenOptions &options = {});
    // IDS_2, asked after a failed server connection.
    static QString GiveUpServerQuestion();

    ~TDataB();
    TDataB(const TDataB &) = delete;
    TDataB &operator=(const TDataB &) = delete;

    // --- values fixed at start ---
    StationSettings settings; // the settings dialog updates some in memory
    StoreFolders folders;
    QString dbFolder;
    QString namesFolder;
    QString privateFolder;
    bool serverMode = true;     // the station keeps its own database
    bool ownNamesTable = true;  // drivers may be added and renamed here
    QString serverName;         // of the database server in use; empty for the local file
    QString versionText;        // "2.14.0" of version 2.14.0.239
    QString buildText;          // "239"

    // --- what the database keeps, by table ---
    LapStore laps;
    RaceStore races;
    DriverStore drivers;
    KartStore karts;
    StationValues values;
    ResumeStore resume;
    // The operator's lap corrections, to read: they are written through the journal.
    CorrectionStore corrections;
    ScheduleStore schedule;
    // The passings' writes, through the store writer: the tables, or the spool
    // while the database server is away.
    LapJournal journal;

    // The window's and the operator's questions and changes, on a thread
    // and a connection of their own.
    StoreQueries queries;
    // The drivers' names (when names) and the blacklist read again there;
    // the lookups here take them when the answer comes, and then runs.
    // waitMs: what the caller waits for the answer (the timing path: 0).
    void RefreshDrivers(bool names, std::function<void()> then = {}, int waitMs = 0);

    // Several writes that stand or fall together:
    //     auto t = db.Begin();  ...writes...;  t.Commit();
    // A transaction left without Commit (a write raised) is rolled back.
    using Transaction = StoreTransaction;
    Transaction Begin();

    QDateTime Now() const { return clock_(); }
    // The clock itself, for a part that keeps time on another thread.
    std::function<QDateTime()> Clock() const { return clock_; }

    // Where this station's tables are, for a second connection (StoreReader).
    StoreAccess Access() const;

    // The sibling program's database file looked for in namesFolder.
    static constexpr const char *ArchiveFileName = "Vortak5.db";
    // The station's own database file in dbFolder.
    static constexpr const char *DatabaseFileName = "Vortak.db";
    // The spool of a station that writes laps, in dbFolder: one per lap
    // table, so stations of one machine on a foreign server keep theirs apart.
    QString SpoolPath() const { return dbFolder + QStringLiteral("VortakSpool-%1.db").arg(tables.laps); }

    // --- health of the database ---
    // False while the database server is lost: queries raise StoreError at
    // once. Every query tries the server again (at most every 10 s), so it
    // turns true by itself when the server is back; CheckStore tries now.
    // Always true on the local file.
    bool StoreAvailable() const;
    bool CheckStore();
    // Called on the user-interface thread each time StoreAvailable() changes,
    // so the window can tell the operator the laps are not being stored.
    void SetStoreAvailabilityListener(std::function<void(bool available)> listener);

private:
    TDataB();
    void OpenLocal(QList<StartupMessage> &messages);
    bool OpenRemote(QList<StartupMessage> &messages, const QString &database);
    void OpenSpool();
    // The tables of the last start on a server, for a start without it.
    StationTables LastTables() const;
    void RememberLapTable();
    static constexpr const char *LapTableFileName = "VortakLapTable.txt";
    bool startedAway_ = false; // on a server that did not answer at start
    void OpenTablesAndNames(QList<StartupMessage> &messages);
    void AttachTables();

    std::function<QDateTime()> clock_;
    std::unique_ptr<StoreEngine> engine_;
    WriterTarget writerTarget_; // how the store writer reaches the same database
    std::function<void(bool)> availabilityListener_;
    QMetaObject::Connection availabilityConnection_;
    StationTables tables; // of an instance on a foreign server, else the shared names
    QString serverDatabase_; // the database on the server, when there is one
    QString namesArchive_;   // the drivers archive attached to the file, when it is
};
