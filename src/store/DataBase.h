#pragma once
// TDataB: the lap store. It owns the database connection (an SQLite file of
// its own, or a shared PostgreSQL server), the named queries on the lap,
// race, drivers and station-value tables, the settings read at start and the
// timing state the core and the lap feed share.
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
// event must not stop the station). Everything runs on the user-interface
// thread except dayRecords, which has its own lock.

#include "store/StationSettings.h"
#include "store/TimingState.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class StoreEngine;

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folders a station works in; each can be pointed elsewhere for tests.
struct StoreFolders {
    QString config;  // settings file and secrets
    QString data;    // dbFolder and the default drivers archive live under it
    QString temp;    // privateFolder
    QString program; // folder of the executable
    static StoreFolders Standard();
};

// A row of the lap table (girifree). Times are milliseconds; an empty TIME
// field is nullopt.
struct LapRow {
    int32_t idx = 0;
    int32_t transp = 0;
    std::optional<int32_t> tempo;
    std::optional<int32_t> interm1;
    std::optional<int32_t> interm2;
    std::optional<int32_t> interm3;
    QDateTime data;
    bool flStampa = false;
    std::optional<int32_t> tTransp;
    int32_t hits = 0;
    int32_t strength = 0;
    bool battlow = false;
    double trVolt = 0.0;
    double trTemp = 0.0;
    int16_t tipo = 0; // 0 lap, 1 pit in, 2 pit out
    int32_t nGiro = 0;
    QString nome;
    QString cognome;
    QString categ;
    bool pagato = false;
};

// A row of the race table (garafree).
struct RaceRow {
    int32_t idx = 0;
    int32_t transp = 0;
    std::optional<int32_t> tempo;
    std::optional<int32_t> tTotale;
    std::optional<int32_t> best;
    QDateTime data;
    std::optional<int32_t> tTransp;
    bool battlow = false;
    int32_t nGiro = 0;
    int32_t hits = 0;
    int32_t strength = 0;
    double trVolt = 0.0;
    double trTemp = 0.0;
    QString nome;
    QString cognome;
    QString categ;
};

// One lap of a race (giriGaraFree).
struct RaceLapRow {
    int32_t transp = 0;
    int32_t nGiro = 0;
    std::optional<int32_t> tempo;
};

// One (driver, transponder) pair of the drivers lookup list.
struct DriverRow {
    int32_t idx = 0;
    QString nome;
    QString cognome;
    int32_t cat = 0;
    std::optional<int32_t> transp; // empty for a driver without links
    bool pagato = false;
    QString categoria;
};

// What the lap computation takes from the drivers archive; all empty and
// pagato false when the transponder has no driver.
struct DriverInfo {
    QString nome;
    QString cognome;
    QString categoria;
    bool pagato = false;
};

struct LapTotal {
    int32_t transp = 0;
    int32_t totale = 0;
};

enum class RaceOrder { ByBest, ByLaps }; // indices idTempo and idGiri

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
    // server), schema, drivers archive, day records.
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
    QString lapTableName = "girifree";
    QString serverName;         // of the database server in use; empty for the local file
    QString versionText;        // "2.14.0" of version 2.14.0.239
    QString buildText;          // "239"

    // --- shared timing state ---
    TransponderTable transponderTable{};
    RaceTable raceTable{};
    FeedLapRing feedLaps{};
    int32_t feedIndex = 0; // next slot of feedLaps, 0..14
    DayRecords dayRecords;
    int32_t rowCreatingPort = 1;
    int32_t selectedLapIdx = 0;      // 0 none, -1 after a failed selection
    int32_t selectedTransponder = 0; // 0 none, -1 after a failed selection
    QString selectedName;
    QString selectedSurname;
    int32_t highlightBestTime = 0; // ms; 0 none
    int64_t lastMasterRefresh = 0; // ms tick

    // --- lap queries (raise StoreError) ---
    // transp -1 = every transponder; a missing date = every date.
    QList<LapRow> Q_selGiri(int32_t transp, std::optional<QDate> date);
    QList<LapRow> Q_selGiriOggi(int32_t transp, const QDate &date);
    std::optional<int32_t> Q_meglio(int32_t transp, std::optional<QDate> date);
    // Best lap of every transponder on the date above the minimum (seconds).
    QList<LapRow> Q_migliori(int minimumSeconds, const QDate &date,
                             const std::function<void(int percent)> &progress = {});
    std::optional<LapRow> Q_findIdx(int32_t idx);
    std::optional<LapRow> Q_findTransp(int32_t transp);
    std::optional<LapRow> Q_findNome(const QString &cognome);
    QList<LapTotal> Q_contaGiri();
    // True when the transponder has a pit row of that kind in the 5000 ms before now.
    bool Q_lastPit(int32_t transp, int tipo, const QDateTime &now);
    void QP_setStampati(int32_t transp, const QDate &date);
    // One date, or every date up to and including upTo; both missing deletes nothing.
    int Q_delGiri(std::optional<QDate> date, std::optional<QDate> upTo);
    int Q_delGiriTransp(int32_t transp);
    QList<LapRow> Q_loadRecord(const QDate &today);

    // --- the lap table (giri) ---
    int32_t AppendLap(const LapRow &row); // returns the new idx
    void UpdateLap(const LapRow &row);    // every field of the row with that idx
    int LapTableCount();
    // Every row of the lap table in the all-laps grid's order: newest first.
    QList<LapRow> LapTableRows();

    // --- race tables (gara, giriGara) ---
    void ResetRaceTables();
    std::optional<RaceRow> FindRaceRow(int32_t transp);
    int32_t SaveRaceRow(const RaceRow &row); // idx 0 appends; returns idx
    void AppendRaceLap(const RaceLapRow &lap); // a repeated (transp, nGiro) raises
    QList<RaceRow> RaceRows(RaceOrder order);
    QList<RaceLapRow> RaceLaps(int32_t transp);

    // --- disabled transponders (blackList) ---
    bool IsBlacklisted(int32_t transp);
    void AddToBlacklist(int32_t transp);
    void RemoveFromBlacklist(int32_t transp);
    QList<int32_t> BlacklistRows();

    // --- drivers ---
    // Closes and opens the lookup list again (names added elsewhere appear).
    void ReloadNames();
    bool NamesOpen() const;
    QList<DriverRow> Q_nomeTransp() const; // the list as last loaded
    DriverInfo LookupDriver(int32_t transp) const;
    // A driver with these names exists, ignoring letter case.
    bool DriverExists(const QString &cognome, const QString &nome) const;
    // Data steps of the name assignment: Q_modNome when the lookup list holds
    // the transponder, else Q_addNome; then the list is reloaded.
    void SaveDriverName(int32_t transp, const QString &cognome, const QString &nome);
    // "Rossi Mario" -> cognome "Rossi", nome "Mario"; one word is the cognome.
    static std::pair<QString, QString> SplitDriverName(const QString &text);
    // The sibling program's database file looked for in namesFolder.
    static constexpr const char *ArchiveFileName = "Vortak5.db";
    // The station's own database file in dbFolder.
    static constexpr const char *DatabaseFileName = "Vortak.db";

    // --- station values (never raise) ---
    void WriteStationValue(const QString &campo, const QString &valore);
    QString ReadStationValue(const QString &campo, const QString &defaultValue);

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

    // --- derived state ---
    void RefreshLapCounts(int32_t transp);
    void ClearDayRecords();
    void LoadDayRecords();

    QDateTime Now() const { return clock_(); }

private:
    TDataB();
    void OpenLocal(QList<StartupMessage> &messages);
    bool OpenRemote(QList<StartupMessage> &messages, const QString &database);
    void OpenTablesAndNames(QList<StartupMessage> &messages);
    QString LapSql(const char *text) const; // names the lap table in use

    std::function<QDateTime()> clock_;
    std::unique_ptr<StoreEngine> engine_;
    QList<DriverRow> names_;
    bool namesOpen_ = false;
};
