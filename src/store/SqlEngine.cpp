#include "store/SqlEngine.h"
#include "codec/ServerAddress.h"
#include "store/StoreLog.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlDriver>
#include <QThread>

#include <chrono>

namespace {

const QString TimeFormat = QStringLiteral("HH:mm:ss.zzz");
const QString StampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Bounds on a server that stops answering, so the user-interface thread is
// never held for the kernel's quarter of an hour: a connection attempt
// gives up after 5 s; keep-alives find a silent peer after about 5 + 3 x 2 s
// of quiet; data the server does not acknowledge for 10 s breaks the
// connection; and no statement runs longer than 30 s (the longest, the best
// laps of a big day, takes well under a second).
constexpr int ServerConnectSeconds = 5;
constexpr int KeepAliveIdleSeconds = 5;
constexpr int KeepAliveIntervalSeconds = 2;
constexpr int KeepAliveCount = 3;
constexpr int UnacknowledgedMs = 10000;
constexpr int StatementTimeoutMs = 30000;

// Prepares and runs one statement on q.
bool Execute(QSqlQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &bind)
{
    q.setForwardOnly(true);
    // PostgreSQL prepares no schema statements; they carry no values anyway.
    if (bind.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    for (const auto &[name, value] : bind)
        q.bindValue(name, value);
    return q.exec();
}

} // namespace

StoreEngine::StoreEngine(Kind kind, const QString &connectionName)
    : kind_(kind), name_(connectionName), baseName_(connectionName)
{
    QSqlDatabase::addDatabase(kind == Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name_);
}

StoreEngine::~StoreEngine()
{
    if (reopening_ && reopening_->result.get().isEmpty())
        QSqlDatabase::removeDatabase(reopening_->name);
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

bool StoreEngine::OpenFile(const QString &path, QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.setDatabaseName(path);
    // Another station process on the same file waits instead of failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    // journal_mode answers with the mode in force; a file on a system that
    // cannot share memory stays in rollback mode, which is as safe.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=OFF"}) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(pragma))) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool StoreEngine::OpenServer(const ServerAddress &where, const QString &database, const QString &user,
                             const QString &password, QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.setHostName(where.host.isEmpty() ? where.address : where.host);
    db.setPort(where.port > 0 ? where.port : 5432);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    // Notices ("relation already exists, skipping") are no news at start.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;"
                                        "keepalives_count=%4;tcp_user_timeout=%5;"
                                        "options='-c client_min_messages=warning -c statement_timeout=%6'")
                             .arg(ServerConnectSeconds)
                             .arg(KeepAliveIdleSeconds)
                             .arg(KeepAliveIntervalSeconds)
                             .arg(KeepAliveCount)
                             .arg(UnacknowledgedMs)
                             .arg(StatementTimeoutMs));
    const bool opened = db.open();
    if (!opened)
        *error = db.lastError().text();
    SetAvailable(opened);
    return opened;
}

QSqlQuery StoreEngine::Run(const QString &sql, const QList<std::pair<QString, QVariant>> &bind)
{
    const QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlQuery q(db);
    // A connection closed by a failed reopen is not asked at all.
    if (db.isOpen() && Execute(q, sql, bind)) {
        SetAvailable(true);
        return q;
    }
    const QString reason = db.isOpen() ? q.lastError().text().trimmed() : QStringLiteral("not connected");
    if (!ConnectionLost(q.lastError()))
        throw StoreError(reason.toStdString());
    // A transaction dies with its connection: the writes before this one
    // are gone, so the caller's whole unit fails, and the next one begins
    // on a connection opened again.
    if (inTransaction_)
        throw StoreError(("database server connection lost: " + reason).toStdString(), StoreError::ConnectionLost);
    q = QSqlQuery(); // nothing may hold the old connection while it is replaced
    // A known-dead server is asked again only after a pause.
    if (ReopenDue() && Reopen()) {
        QSqlQuery again(QSqlDatabase::database(name_, false));
        if (Execute(again, sql, bind))
            return again;
        if (!ConnectionLost(again.lastError()))
            throw StoreError(again.lastError().text().toStdString());
        SetAvailable(false);
    }
    throw StoreError(("database server unavailable: " + reason).toStdString(), StoreError::ConnectionLost);
}

namespace {

// Several connections write one SQLite file (the store writer's, the
// window's): a transaction that reads before it writes and began deferred
// cannot take the write lock once another connection committed meanwhile,
// and SQLite refuses it at once instead of waiting. One that takes the lock
// as it begins waits for it like any statement (the busy timeout).
bool BeginTransaction(QSqlDatabase &db, StoreEngine::Kind kind)
{
    if (kind != StoreEngine::Sqlite)
        return db.transaction();
    QSqlQuery q(db);
    return q.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

} // namespace

void StoreEngine::Begin()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen() && BeginTransaction(db, kind_)) {
        inTransaction_ = true;
        return;
    }
    const QString reason = db.isOpen() ? db.lastError().text() : QStringLiteral("not connected");
    // The server went away since the last statement: open it again (a
    // known-dead one only after the pause) before giving up.
    if (kind_ == Postgres && ReopenDue() && Reopen() && QSqlDatabase::database(name_, false).transaction()) {
        inTransaction_ = true;
        return;
    }
    throw StoreError(("database server unavailable: " + reason).toStdString(),
                     kind_ == Postgres ? StoreError::ConnectionLost : StoreError::Refused);
}

void StoreEngine::Commit()
{
    inTransaction_ = false;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        // A commit that never got its answer may or may not have happened:
        // the caller must be able to tell that from a refusal.
        throw StoreError(error.text().toStdString(),
                         ConnectionLost(error) ? StoreError::ConnectionLost : StoreError::Refused);
    }
}

void StoreEngine::Rollback()
{
    inTransaction_ = false;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.rollback())
        qCWarning(lcStore) << "rollback failed:" << db.lastError().text();
}

bool StoreEngine::TryRun(const QString &sql, QString *error)
{
    try {
        Run(sql);
        return true;
    } catch (const StoreError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
}

bool StoreEngine::Check()
{
    if (kind_ != Postgres)
        return true;
    const QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlQuery q(db);
    if (db.isOpen() && Execute(q, QStringLiteral("SELECT 1"), {})) {
        SetAvailable(true);
    } else if (ConnectionLost(q.lastError())) {
        q = QSqlQuery();
        if (ReopenDue())
            Reopen();
    }
    return available_;
}

bool StoreEngine::ConnectionLost(const QSqlError &error) const
{
    if (kind_ != Postgres)
        return false;
    if (!QSqlDatabase::database(name_, false).isOpen())
        return true;
    const QString state = error.nativeErrorCode();
    // libpq's own failures ("server closed the connection unexpectedly")
    // carry no SQLSTATE; class 08 is a connection exception; 57P01..03 are
    // a server shutting down, crashed or still starting.
    return error.type() == QSqlError::ConnectionError || state.isEmpty() || state.startsWith(QLatin1String("08")) ||
           state == QLatin1String("57P01") || state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

void StoreEngine::StartReopen()
{
    const QSqlDatabase old = QSqlDatabase::database(name_, false);
    const QString host = old.hostName(), database = old.databaseName(), user = old.userName(),
                  password = old.password(), options = old.connectOptions();
    const int port = old.port();
    const QString name = baseName_ + QStringLiteral("-%1").arg(++generation_);
    QThread *owner = QThread::currentThread();
    reopening_ = Reopening{name, std::async(std::launch::async, [=] {
                               QString error;
                               {
                                   QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                                   db.setHostName(host);
                                   db.setPort(port);
                                   db.setDatabaseName(database);
                                   db.setUserName(user);
                                   db.setPassword(password);
                                   db.setConnectOptions(options);
                                   if (db.open()) {
                                       // From now on the connection is the caller's thread's.
                                       db.driver()->moveToThread(owner);
                                       return QString();
                                   }
                                   error = db.lastError().text();
                               }
                               QSqlDatabase::removeDatabase(name);
                               return error.isEmpty() ? QStringLiteral("not connected") : error;
                           })};
}

bool StoreEngine::ReopenDue() const
{
    if (reopening_)
        return reopening_->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    return available_ || !lastReopen_.isValid() || lastReopen_.hasExpired(ReconnectPauseMs);
}

bool StoreEngine::Reopen()
{
    // The new connection is opened on a helper thread and handed to this
    // one: a silent server holds the helper for the whole connect timeout,
    // the caller (the window's thread, the store writer's) ReopenWaitMs at
    // most. A server that answers is back within that.
    if (!reopening_)
        StartReopen();
    if (reopening_->result.wait_for(std::chrono::milliseconds(ReopenWaitMs)) != std::future_status::ready) {
        lastReopen_.start();
        SetAvailable(false);
        return false;
    }
    const QString error = reopening_->result.get();
    const QString name = reopening_->name;
    reopening_.reset();
    if (!error.isEmpty()) {
        qCWarning(lcStore) << "database server still unreachable:" << error;
        lastReopen_.start();
        SetAvailable(false);
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    name_ = name;
    qCInfo(lcStore) << "database server connection opened again";
    lastReopen_.invalidate();
    SetAvailable(true);
    return true;
}

void StoreEngine::SetAvailable(bool available)
{
    if (available == available_)
        return;
    available_ = available;
    if (listener_)
        listener_(available);
}

QString StoreEngine::TypeName(ColumnType type, int width) const
{
    const bool pg = kind_ == Postgres;
    switch (type) {
    case ColumnType::AutoInc:
        return pg ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::BigInt:
        return QStringLiteral("BIGINT");
    case ColumnType::SmallInt:
        return QStringLiteral("SMALLINT");
    case ColumnType::Boolean:
        return QStringLiteral("BOOLEAN");
    case ColumnType::Float:
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case ColumnType::Time:
        return pg ? QStringLiteral("TIME(3)") : QStringLiteral("TEXT");
    case ColumnType::Timestamp:
        return pg ? QStringLiteral("TIMESTAMP(3)") : QStringLiteral("TEXT");
    case ColumnType::Char:
        return QStringLiteral("CHAR(%1)").arg(width);
    case ColumnType::Varchar:
        return QStringLiteral("VARCHAR(%1)").arg(width);
    }
    return {};
}

QStringList StoreEngine::Columns(const QString &table) const
{
    // The server folds unquoted names to lower case (giriGaraFree is
    // girigarafree there); its driver looks the name up as given.
    const QSqlRecord rec = QSqlDatabase::database(name_, false).record(kind_ == Postgres ? table.toLower() : table);
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i).toLower();
    return names;
}

bool StoreEngine::AttachNames(const QString &file, QString *error)
{
    if (kind_ != Sqlite) {
        *error = QStringLiteral("a drivers archive file needs the local database");
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(name_, false));
    // The path is bound, never pasted: a folder name may hold quotes.
    q.prepare(QStringLiteral("ATTACH DATABASE :Ppath AS names"));
    q.bindValue(QStringLiteral(":Ppath"), file);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    namesAttached_ = true;
    return true;
}

QString StoreEngine::ServerName()
{
    if (kind_ != Postgres)
        return {};
    QSqlQuery q = Run(QStringLiteral("SELECT current_setting('cluster_name')"));
    return q.next() ? q.value(0).toString() : QString();
}

void StoreEngine::Optimise(const QString &lapTable)
{
    // A full rewrite (VACUUM) of a big lap table takes seconds at every
    // start; statistics and the free-page hand-back take milliseconds.
    const QStringList steps = kind_ == Sqlite
                                  ? QStringList{QStringLiteral("PRAGMA optimize"), QStringLiteral("PRAGMA incremental_vacuum")}
                                  : QStringList{QStringLiteral("ANALYZE ") + lapTable};
    for (const QString &sql : steps) {
        QString error;
        if (!TryRun(sql, &error))
            qCWarning(lcStore) << "lap table upkeep failed:" << sql << error;
    }
}

QVariant StoreEngine::TimeValue(std::optional<int32_t> ms)
{
    if (!ms || *ms < 0 || *ms >= 86400000)
        return QVariant(QMetaType::fromType<QString>());
    return QTime::fromMSecsSinceStartOfDay(*ms).toString(TimeFormat);
}

QVariant StoreEngine::StampValue(const QDateTime &t)
{
    if (!t.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return t.toString(StampFormat);
}

QVariant StoreEngine::TextValue(const QString &text, int width)
{
    return text.left(width);
}

namespace {

// The digits of text[at, at + count) as a number; -1 when one is no digit.
int Digits(QStringView text, qsizetype at, int count)
{
    int n = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// "HH:mm:ss.zzz" read by hand at `at`: a page of a season's laps reads
// tens of thousands of these, and the general parser costs tens of
// microseconds each.
QTime FixedTime(QStringView text, qsizetype at)
{
    if (text.size() < at + 12 || text[at + 2] != u':' || text[at + 5] != u':' || text[at + 8] != u'.')
        return {};
    return QTime(Digits(text, at, 2), Digits(text, at + 3, 2), Digits(text, at + 6, 2), Digits(text, at + 9, 3));
}

} // namespace

std::optional<int32_t> StoreEngine::ReadTime(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    QTime t = v.typeId() == QMetaType::QTime ? v.toTime() : FixedTime(v.toString(), 0);
    if (!t.isValid() && v.typeId() != QMetaType::QTime)
        t = QTime::fromString(v.toString(), TimeFormat);
    if (!t.isValid())
        t = QTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.msecsSinceStartOfDay();
}

QDateTime StoreEngine::ReadStamp(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime) {
        // The server session runs in UTC so the wall-clock value comes back
        // unchanged; give it the local zone it was written in.
        const QDateTime t = v.toDateTime();
        return QDateTime(t.date(), t.time());
    }
    const QString text = v.toString();
    if (text.size() == 23 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ') {
        const QDate day(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2));
        const QTime time = FixedTime(text, 11);
        if (day.isValid() && time.isValid())
            return QDateTime(day, time);
    }
    return QDateTime::fromString(text, StampFormat);
}

QString StoreEngine::ReadText(const QVariant &v)
{
    QString s = v.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}
