#pragma once
// The database connection and everything that differs between the embedded
// SQLite file and a PostgreSQL server: column types, the drivers archive
// attached by path, the server's name, start-up upkeep. The query texts of
// the store are written once in the SQL both engines share; values travel
// through the bind helpers below, so both engines store the same text forms:
//
//   engine type   SQLite                        PostgreSQL
//   AUTOINC       INTEGER PRIMARY KEY AUTOINCREMENT  SERIAL PRIMARY KEY
//   INTEGER/INT   INTEGER                       INTEGER
//   SMALLINT      SMALLINT                      SMALLINT
//   BOOLEAN       BOOLEAN (0/1)                 BOOLEAN
//   FLOAT         REAL                          DOUBLE PRECISION
//   TIME          TEXT 'HH:MM:SS.zzz'           TIME(3)
//   TIMESTAMP     TEXT 'YYYY-MM-DD HH:MM:SS.zzz' TIMESTAMP(3) (local time)
//   CHAR(n)       CHAR(n), width kept by the store  CHAR(n)
//   VARCHAR(n)    VARCHAR(n), width kept by the store VARCHAR(n)
//
// The fixed-width text of both engines sorts and compares correctly, and an
// index on data serves the date filters as ranges.

#include "store/StoreError.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QElapsedTimer>
#include <QVariant>

#include <functional>
#include <future>
#include <optional>

struct ServerAddress;

enum class ColumnType { AutoInc, Integer, BigInt, SmallInt, Boolean, Float, Time, Timestamp, Char, Varchar };

class StoreEngine {
public:
    enum Kind { Sqlite, Postgres };

    // The connection is named after the owner so several stations can live
    // in one process.
    StoreEngine(Kind kind, const QString &connectionName);
    ~StoreEngine();

    Kind kind() const { return kind_; }

    // SQLite file, write-ahead log with a full sync at each commit: a row
    // the station has stored survives a crash or a power cut.
    bool OpenFile(const QString &path, QString *error);
    bool OpenServer(const ServerAddress &where, const QString &database, const QString &user,
                    const QString &password, QString *error);

    // Prepares and runs one statement; raises StoreError with the driver's
    // text. `bind` pairs placeholder names with values. A server connection
    // that was lost (restart, network blip) is opened again and the
    // statement tried once more.
    QSqlQuery Run(const QString &sql, const QList<std::pair<QString, QVariant>> &bind = {});
    // One transaction at a time; each raises StoreError when the database
    // refuses.
    void Begin();
    void Commit();
    void Rollback(); // never raises: it runs while another error unwinds

    // A statement the caller may let fail; false and the reason on failure.
    bool TryRun(const QString &sql, QString *error = nullptr);

    // False after the server connection was lost and could not be opened
    // again. While it is false, statements fail at once and a new connection
    // is tried at most every ReconnectPauseMs, so a dead server does not
    // hold the caller at every statement. The connection is opened on a
    // helper thread; the caller waits for it a moment only.
    bool Available() const { return available_; }
    // Tries the server now, whatever the pause; the result of Available().
    bool Check();
    // Called on the store's thread each time Available() changes.
    void SetAvailabilityListener(std::function<void(bool available)> listener) { listener_ = std::move(listener); }
    static constexpr int ReconnectPauseMs = 10000;

    QString TypeName(ColumnType type, int width) const;
    // Column names of a table, lower case; empty when it does not exist.
    QStringList Columns(const QString &table) const;

    // The drivers archive of the sibling program, by path (SQLite only).
    bool AttachNames(const QString &file, QString *error);
    // Prefix that names the archive's tables; the station's own otherwise.
    QString NamesPrefix() const { return namesAttached_ ? QStringLiteral("names.") : QString(); }
    QString OwnPrefix() const { return kind_ == Sqlite ? QStringLiteral("main.") : QString(); }

    // The server's name (PostgreSQL's cluster_name); empty for the file.
    QString ServerName();

    // Start-up upkeep of the lap table: fresh statistics for the planner
    // and, on the file, the free pages given back. Cheap on a big table.
    void Optimise(const QString &lapTable);

    // Values in the text forms of the table above.
    static QVariant TimeValue(std::optional<int32_t> ms);
    static QVariant StampValue(const QDateTime &t);
    static QVariant TextValue(const QString &text, int width); // cut to the column's width
    static std::optional<int32_t> ReadTime(const QVariant &v);
    static QDateTime ReadStamp(const QVariant &v);
    static QString ReadText(const QVariant &v); // without the padding of CHAR(n)

private:
    bool inTransaction_ = false;
    // True when the failure says the connection itself is gone.
    bool ConnectionLost(const QSqlError &failure) const;
    bool Reopen();
    void StartReopen();
    // After the pause, or once a connection opened meanwhile waits.
    bool ReopenDue() const;
    static constexpr int ReopenWaitMs = 150;
    struct Reopening {
        QString name;
        std::future<QString> result; // empty when the connection is open
    };
    std::optional<Reopening> reopening_;
    int generation_ = 0;
    QString baseName_;
    void SetAvailable(bool available);

    Kind kind_;
    QString name_;
    bool namesAttached_ = false;
    bool available_ = true;
    QElapsedTimer lastReopen_; // started at each failed reopen
    std::function<void(bool)> listener_;
};
