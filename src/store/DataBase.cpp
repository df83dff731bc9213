#include "store/DataBase.h"
#include "store/Schema.h"
#include "codec/ServerAddress.h"
#include "store/SqlEngine.h"
#include "store/StoreLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QStandardPaths>

namespace {

// The name a station's own database server carries; any other server is a
// foreign one, where each station keeps its laps in a table of its own.
const QString StationServerName = QStringLiteral("ZadaRAZE");
const QString ServerUser = QStringLiteral("usr_vortak");

// Paths are built by plain concatenation, as in dbFolder + DatabaseFileName, so the folder must
// end in a slash.
QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The keyed texts of the store; QT_TRANSLATE_NOOP marks them for lupdate.
QString Translated(const char *text)
{
    // The context has to be the "TDataB" given to QT_TRANSLATE_NOOP, or the lookup finds no
    // translation.
    return QCoreApplication::translate("TDataB", text);
}

} // namespace

StoreFolders StoreFolders::Standard()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QDir::tempPath(),
            QCoreApplication::applicationDirPath()};
}

// Constructor and destructor are defined here because the header only forward-declares
// StoreEngine, and unique_ptr needs the full type to delete it.
TDataB::TDataB() = default;

TDataB::~TDataB()
{
    // What the writer holds goes to the tables or the spool first.
    journal.Close();
}

QString TDataB::GiveUpServerQuestion()
{
    return Translated(QT_TRANSLATE_NOOP("TDataB", "Confermi la cancellazione dell'indirizzo del DBServer?")) + QLatin1Char('\n') +
           Translated(QT_TRANSLATE_NOOP("TDataB", "Il programma ripartira' con il DB locale."));
}

OpenOutcome TDataB::Open(const StoreFolders &folders, const OpenOptions &options)
{
    std::unique_ptr<TDataB> db(new TDataB);
    db->folders = folders;
    db->clock_ = options.clock ? options.clock : [] { return QDateTime::currentDateTime(); };
    db->settings = SettingsStore(folders.config, options.useKeychain).Load();
    db->dbFolder = WithSlash(QDir(folders.data).filePath(QStringLiteral("Dralvine/VortakKestrino")));
    const QString pathDB = db->settings.pathDB;
    db->namesFolder = pathDB.isEmpty() || pathDB.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0
                          ? WithSlash(QDir(folders.data).filePath(QStringLiteral("Dralvine/Vortak5")))
                          : pathDB;
    db->privateFolder = WithSlash(folders.temp);
    QDir().mkpath(db->privateFolder);
    db->serverMode = !db->settings.ArchRemoto;

    const QString version = QStringLiteral(KESTRINO_VERSION);
    const int dot = version.lastIndexOf(QLatin1Char('.'));
    db->versionText = version.left(dot);
    db->buildText = version.mid(dot + 1);

    OpenOutcome out;
    if (db->settings.ArchRemoto) {
        if (!db->OpenRemote(out.messages, options.serverDatabase))
            return out; // the station ends: no database at all
    } else {
        db->OpenLocal(out.messages);
    }
    db->OpenTablesAndNames(out.messages);
    if (db->engine_)
        db->queries.Open(db->Access());
    out.db = std::move(db);
    return out;
}

bool TDataB::OpenRemote(QList<StartupMessage> &messages, const QString &database)
{
    const ServerAddress where = ParseServerAddress(settings.addrServer);
    engine_ = std::make_unique<StoreEngine>(StoreEngine::Postgres,
                                            QStringLiteral("kestrino-store-%1").arg(quintptr(this), 0, 16));
    QString error;
    QString lastSql;
    serverDatabase_ = database;
    const auto writerOpens = [this, where, database](bool makeSchema) {
        writerTarget_ = {StoreEngine::Postgres,
                         [where, database, password = settings.dbPassword, tables = tables,
                          makeSchema](StoreEngine &engine, QString *error) {
                             if (!engine.OpenServer(where, database, ServerUser, password, error))
                                 return false;
                             if (!makeSchema)
                                 return true;
                             // A server that was away when the station started
                             // gets its tables now.
                             try {
                                 QString sql;
                                 CreateOrUpgradeSchema(engine, tables, &sql);
                                 return true;
                             } catch (const StoreError &e) {
                                 *error = QString::fromUtf8(e.what());
                                 return false;
                             }
                         },
                         tables,
                         {}};
    };
    try {
        if (!engine_->OpenServer(where, database, ServerUser, settings.dbPassword, &error)) {
            // A station that writes laps starts without its server (a PC
            // that boots before it after a power cut): it times into the
            // spool, and the writer gives the server its passings once it
            // answers. A server that answered and refused (password,
            // database) is a setting to mend.
            const bool answered = error.contains(QLatin1String("FATAL"));
            if (settings.client || answered)
                throw StoreError(error.toStdString());
            qCWarning(lcStore) << "database server" << settings.addrServer
                               << "not reached at start, passings are kept in the spool:" << error;
            tables = LastTables();
            startedAway_ = true;
            writerOpens(true);
            OpenSpool();
            if (journal.HasSpool())
                return true;
            throw StoreError(error.toStdString());
        }
        serverName = engine_->ServerName();
        if (serverName != StationServerName) {
            // "girifree-1" would reach the server as a subtraction; the
            // user must mend the setting, not give up the server.
            if (settings.istanza < 0) {
                messages.append({StartupMessage::SettingError,
                                 Translated(QT_TRANSLATE_NOOP("TDataB", "Impostazione \"istanza\" non valida: %1 "
                                                                        "(il numero di istanza va da 0 in su)."))
                                     .arg(settings.istanza)});
                engine_.reset();
                return false;
            }
            tables = StationTables::OfInstance(settings.istanza);
        }
        if (!settings.client || serverMode)
            CreateOrUpgradeSchema(*engine_, tables, &lastSql);
        RememberLapTable();
        writerOpens(false);
        OpenSpool();
        return true;
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "database server" << settings.addrServer << "failed:" << e.what() << lastSql;
        messages.append({StartupMessage::ServerConnection,
                         QStringLiteral("Server connection error!!\nAddress: ") + where.address});
        engine_.reset();
        return false;
    }
}

StationTables TDataB::LastTables() const
{
    // The file names the lap table: an instance's own, or the shared one.
    QFile file(dbFolder + QLatin1String(LapTableFileName));
    if (!file.open(QIODevice::ReadOnly) || QString::fromUtf8(file.readAll()).trimmed() == StationTables().laps)
        return {};
    return StationTables::OfInstance(settings.istanza);
}

void TDataB::RememberLapTable()
{
    if (settings.client)
        return;
    QDir().mkpath(dbFolder);
    QFile file(dbFolder + QLatin1String(LapTableFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(tables.laps.toUtf8()) < 0)
        qCWarning(lcStore) << "the lap table's name not kept in" << file.fileName();
}

void TDataB::OpenSpool()
{
    // A client station writes no laps.
    if (settings.client)
        return;
    QString error;
    if (!QDir().mkpath(dbFolder))
        error = QStringLiteral("cannot create the folder");
    else if (journal.OpenSpool(SpoolPath(), &error))
        return;
    qCWarning(lcStore) << "spool" << SpoolPath() << "not opened, passings the database cannot take are lost:" << error;
}

void TDataB::OpenLocal(QList<StartupMessage> &messages)
{
    QString lastSql;
    try {
        if (!QDir().mkpath(dbFolder))
            throw StoreError("cannot create the database folder");
        engine_ = std::make_unique<StoreEngine>(StoreEngine::Sqlite,
                                                QStringLiteral("kestrino-store-%1").arg(quintptr(this), 0, 16));
        QString error;
        const QString file = dbFolder + QLatin1String(DatabaseFileName);
        if (!engine_->OpenFile(file, &error))
            throw StoreError(error.toStdString());
        writerTarget_ = {StoreEngine::Sqlite,
                         [file](StoreEngine &engine, QString *error) { return engine.OpenFile(file, error); },
                         tables,
                         {}};

        const QString archive = QDir(namesFolder).filePath(QLatin1String(ArchiveFileName));
        if (QFile::exists(archive)) {
            if (engine_->AttachNames(archive, &error))
                namesArchive_ = archive;
            else
                qCWarning(lcStore) << "drivers archive" << archive << "not attached:" << error;
        } else if (!settings.pathDB.isEmpty() &&
                   settings.pathDB.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0) {
            messages.append({StartupMessage::DriversArchivePath,
                             QLatin1Char('"') + namesFolder + QLatin1Char('\n') +
                                 Translated(QT_TRANSLATE_NOOP("TDataB", "Percorso archivio piloti non valido!"))});
        }
        if (!settings.client || serverMode)
            CreateOrUpgradeSchema(*engine_, tables, &lastSql);
        // Here it keeps what the file refused, set aside for the operator.
        OpenSpool();
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "local database failed:" << e.what();
        messages.append({StartupMessage::DatabaseCreation,
                         QStringLiteral("Database creation error!!\n'") + dbFolder + QStringLiteral("'\n") + lastSql});
    }
}

void TDataB::OpenTablesAndNames(QList<StartupMessage> &messages)
{
    if (!engine_)
        return;
    AttachTables();
    if (!startedAway_) {
        engine_->Optimise(tables.laps);
    } else {
        // Started without its server: the drivers come once it answers.
        QObject::connect(&journal, &LapJournal::serverAvailabilityChanged, &journal, [this](bool available) {
            if (!available || drivers.NamesOpen())
                return;
            try {
                karts.Load();
            } catch (const StoreError &e) {
                qCWarning(lcStore) << "karts not read:" << e.what();
            }
            RefreshDrivers(true);
        });
        return;
    }
    try {
        for (const QString &table : {tables.laps, tables.race, tables.raceLaps, tables.blacklist})
            engine_->Run(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table));
        QSqlQuery probe = engine_->Run(QStringLiteral("SELECT * FROM %1nomi LIMIT 1").arg(engine_->NamesPrefix()));
        ownNamesTable = probe.record().indexOf(QStringLiteral("freq1")) < 0;
        drivers.ReloadNames();
        if (!drivers.NamesOpen())
            throw StoreError("drivers list");
        drivers.BlacklistRows(); // what the timing path goes by
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "opening the tables failed:" << e.what();
        messages.append({StartupMessage::DriversOpen,
                         Translated(QT_TRANSLATE_NOOP("TDataB", "Errore nell'apertura del database concorrenti!")) + QLatin1Char('\n') +
                             namesFolder});
    }
    try {
        karts.Load();
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "kart numbers not read:" << e.what();
    }
}

void TDataB::AttachTables()
{
    laps.Attach(engine_.get(), tables);
    races.Attach(engine_.get(), tables);
    drivers.Attach(engine_.get(), tables);
    values.Attach(engine_.get(), tables);
    resume.Attach(engine_.get(), tables);
    schedule.Attach(engine_.get(), tables);
    corrections.Attach(engine_.get(), tables);
    karts.Attach(engine_.get(), tables);
    journal.Attach(engine_.get(), &laps, &resume, writerTarget_);
}

bool TDataB::StoreAvailable() const
{
    return engine_ && engine_->Available() && journal.ServerAvailable();
}

bool TDataB::CheckStore()
{
    return engine_ && engine_->Check();
}

void TDataB::SetStoreAvailabilityListener(std::function<void(bool available)> listener)
{
    availabilityListener_ = std::move(listener);
    const auto tell = [this](bool) {
        if (availabilityListener_)
            availabilityListener_(StoreAvailable());
    };
    if (engine_)
        engine_->SetAvailabilityListener(tell);
    QObject::disconnect(availabilityConnection_);
    availabilityConnection_ = QObject::connect(&journal, &LapJournal::serverAvailabilityChanged, &journal, tell);
}


StoreAccess TDataB::Access() const
{
    StoreAccess a;
    a.server = settings.ArchRemoto;
    a.file = dbFolder + QLatin1String(DatabaseFileName);
    a.namesArchive = namesArchive_;
    a.addrServer = settings.addrServer;
    a.database = serverDatabase_;
    a.user = ServerUser;
    a.password = settings.dbPassword;
    a.tables = tables;
    return a;
}

namespace {
struct DriversNow {
    std::optional<QList<DriverRow>> names;
    QList<int32_t> blacklist;
};
} // namespace

void TDataB::RefreshDrivers(bool names, std::function<void()> then, int waitMs)
{
    queries.Ask(
        nullptr,
        [names](StoreReader &reader) {
            DriversNow now;
            if (names) {
                reader.drivers.ReloadNames();
                if (reader.drivers.NamesOpen())
                    now.names = reader.drivers.Q_nomeTransp();
            }
            now.blacklist = reader.drivers.BlacklistRows();
            return now;
        },
        [this, then = std::move(then)](DriversNow now) {
            if (now.names)
                drivers.SetNames(*now.names);
            drivers.SetBlacklist(now.blacklist);
            if (then)
                then();
        },
        // While the server is away the lists stay as last read.
        [](const QString &why) { qCDebug(lcStore) << "drivers not read again:" << why; }, waitMs);
}

TDataB::Transaction TDataB::Begin()
{
    // Raises the same StoreError as a failed query, so callers need no separate check for a
    // missing database.
    if (!engine_)
        throw StoreError("no database");
    return Transaction(engine_.get());
}
