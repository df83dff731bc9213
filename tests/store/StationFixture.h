#pragma once
// A station in temporary folders, on its own SQLite file or on the test
// PostgreSQL server (KESTRINO_PG_HOST/PORT/SUPERUSER/SUPERPASS, started by
// scripts/run-tests.sh). Each PostgreSQL station gets a fresh database made
// by the project's preparation script, so test executables never share one.

#include "store/DataBase.h"
#include "store/StationSettings.h"
#include "support/ClosedLoopbackPort.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct PgServer {
    QString host = qEnvironmentVariable("KESTRINO_PG_HOST");
    int port = qEnvironmentVariableIntValue("KESTRINO_PG_PORT");
    QString superuser = qEnvironmentVariable("KESTRINO_PG_SUPERUSER");
    QString superpass = qEnvironmentVariable("KESTRINO_PG_SUPERPASS");
    bool Present() const { return !host.isEmpty() && port > 0 && !superuser.isEmpty(); }
};

// scripts/run-tests.sh starts the server and sets KESTRINO_PG_REQUIRED: there
// a missing server fails the PostgreSQL rows; a plain ctest skips them.
#define REQUIRE_PG(server)                                                                                      \
    do {                                                                                                        \
        if (!(server).Present()) {                                                                              \
            if (qEnvironmentVariableIsSet("KESTRINO_PG_REQUIRED"))                                              \
                QFAIL("KESTRINO_PG_HOST/PORT/SUPERUSER/SUPERPASS missing: start the test server");              \
            QSKIP("no PostgreSQL test server (run scripts/run-tests.sh)");                                      \
        }                                                                                                       \
    } while (0)

// Quotes, a backslash and a semicolon: the password must travel bound or
// quoted, never pasted.
const QString PgStationPassword = QStringLiteral("s3cr'et;p\\w");

inline QString ScriptPath(const char *name)
{
    return QStringLiteral(KESTRINO_TEST_FIXTURES "/../../scripts/") + QLatin1String(name);
}

// Runs SQL statements as a user (the superuser by default) on a database of
// the server; returns the first column of the last statement's rows.
inline QStringList PgRun(const PgServer &pg, const QString &database, const QStringList &sql,
                         QString *error = nullptr, const QString &user = {}, const QString &password = {})
{
    const QString name = QStringLiteral("pg-admin");
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(pg.host);
        db.setPort(pg.port);
        db.setUserName(user.isEmpty() ? pg.superuser : user);
        db.setPassword(user.isEmpty() ? pg.superpass : password);
        db.setDatabaseName(database);
        if (db.open()) {
            for (const QString &statement : sql) {
                QSqlQuery q(db);
                if (!q.exec(statement)) {
                    if (error)
                        *error = q.lastError().text();
                    break;
                }
                rows.clear();
                while (q.next())
                    rows << q.value(0).toString();
            }
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Starts the project's preparation script on a database of the server.
inline void StartPreparation(QProcess &p, const PgServer &pg, const QString &database)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), pg.superpass);
    env.insert(QStringLiteral("KESTRINO_DB_PASSWORD"), PgStationPassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {ScriptPath("prepare-pg-server.sh"), QStringLiteral("--host"), pg.host,
                                     QStringLiteral("--port"), QString::number(pg.port), QStringLiteral("--superuser"),
                                     pg.superuser, QStringLiteral("--database"), database,
                                     QStringLiteral("--no-server-name")});
}

// Waits for the script; false with its output when it failed.
inline bool FinishPreparation(QProcess &p, QString *log)
{
    p.waitForFinished(120000);
    *log = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A fresh station database on the server, prepared by the project's script.
inline bool PreparePgDatabase(const PgServer &pg, const QString &database, QString *log)
{
    PgRun(pg, QStringLiteral("postgres"), {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database)});
    QProcess p;
    StartPreparation(p, pg, database);
    return FinishPreparation(p, log);
}

// A PostgreSQL server of the test's own, which the test may stop and resume;
// it takes a free port by itself (scripts/pg-test-server.sh).
class PrivatePgServer {
public:
    // name: the server's cluster_name; empty for a foreign server.
    bool Start(const QString &name, QString *log)
    {
        // The server runs as the postgres user when the tests run as root.
        QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        QStringList args{QStringLiteral("start"), Folder(), QStringLiteral("auto")};
        if (!name.isEmpty())
            args << name;
        QProcess start;
        start.start(QStringLiteral("bash"), QStringList{ScriptPath("pg-test-server.sh")} + args);
        start.waitForFinished(120000);
        const QString env = QString::fromLocal8Bit(start.readAllStandardOutput());
        *log = QString::fromLocal8Bit(start.readAllStandardError()) + env;
        if (start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0)
            return false;
        server.host = QStringLiteral("127.0.0.1");
        server.port = env.section(QStringLiteral("KESTRINO_PG_PORT="), 1).section(QLatin1Char(' '), 0, 0).toInt();
        server.superuser = QStringLiteral("postgres");
        server.superpass = env.section(QStringLiteral("KESTRINO_PG_SUPERPASS="), 1).trimmed();
        started_ = server.Present();
        return started_;
    }
    bool Stop() { return Script(QStringLiteral("stop")); }
    bool Resume() { return Script(QStringLiteral("resume")); }
    // "stop" or "resume" without waiting for it, so the test's own thread
    // turns meanwhile; process tells when it is done.
    void StartScript(const QString &command, QProcess &process)
    {
        process.start(QStringLiteral("bash"), {ScriptPath("pg-test-server.sh"), command, Folder()});
    }
    ~PrivatePgServer()
    {
        if (started_)
            Stop();
    }

    PgServer server;

private:
    QString Folder() const { return dir_.filePath(QStringLiteral("pg")); }
    bool Script(const QString &command)
    {
        return QProcess::execute(QStringLiteral("bash"), {ScriptPath("pg-test-server.sh"), command, Folder()}) == 0;
    }

    QTemporaryDir dir_;
    bool started_ = false;
};

// The open connection of the station's store (one station in the process).
inline QSqlDatabase StoreConnection()
{
    for (const QString &name : QSqlDatabase::connectionNames())
        if (name.startsWith(QLatin1String("kestrino-store-")))
            return QSqlDatabase::database(name, false);
    return {};
}

class StationFixture {
public:
    enum Engine { Sqlite, Postgres };

    // server: the shared test server unless a test brings its own.
    explicit StationFixture(Engine engine = Sqlite, QString database = QStringLiteral("vortak5_store"),
                            PgServer server = PgServer())
        : engine_(engine), database_(std::move(database)), pg_(std::move(server)), settings_(Folders().config, false)
    {
        if (engine_ == Postgres) {
            settings_.WriteBool("ArchRemoto", true);
            settings_.WriteText("addrServer", QStringLiteral("%1:%2").arg(pg_.host).arg(pg_.port));
            StationSettings s = settings_.Load();
            s.dbPassword = PgStationPassword;
            settings_.Save(s);
        }
    }

    // Makes the server database afresh (PostgreSQL only); false with the
    // script's output when it failed.
    bool PrepareServer(QString *log) { return engine_ != Postgres || PreparePgDatabase(pg_, database_, log); }

    StoreFolders Folders() const
    {
        return {dir_.filePath("config"), dir_.filePath("data"), dir_.filePath("temp"), dir_.filePath("program")};
    }

    OpenOutcome Open()
    {
        OpenOptions options;
        options.useKeychain = false;
        options.clock = [this] { return now; };
        options.serverDatabase = database_;
        return TDataB::Open(Folders(), options);
    }

    // Opens and fails the test on any start-up message.
    std::unique_ptr<TDataB> OpenClean()
    {
        OpenOutcome out = Open();
        for (const StartupMessage &m : out.messages)
            qWarning() << "start-up message:" << m.text;
        if (!out.messages.isEmpty())
            return nullptr;
        return std::move(out.db);
    }

    SettingsStore &Settings() { return settings_; }
    const PgServer &Pg() const { return pg_; }
    Engine engine() const { return engine_; }
    QString Path(const QString &relative) const { return dir_.filePath(relative); }

    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0));

private:
    QTemporaryDir dir_;
    Engine engine_;
    QString database_;
    PgServer pg_;
    SettingsStore settings_;
};
