#include "store/StoreReader.h"

#include "codec/ServerAddress.h"
#include "store/SqlEngine.h"

StoreReader::StoreReader() = default;

StoreReader::~StoreReader() = default;

bool StoreReader::Open(const StoreAccess &access, QString *error)
{
    const QString name = QStringLiteral("kestrino-reader-%1").arg(quintptr(this), 0, 16);
    auto engine = std::make_unique<StoreEngine>(access.server ? StoreEngine::Postgres : StoreEngine::Sqlite, name);
    const bool open = access.server
                          ? engine->OpenServer(ParseServerAddress(access.addrServer), access.database, access.user,
                                               access.password, error)
                          : engine->OpenFile(access.file, error);
    if (!open)
        return false;
    if (!access.namesArchive.isEmpty() && !engine->AttachNames(access.namesArchive, error))
        return false;
    engine_ = std::move(engine);
    laps.Attach(engine_.get(), access.tables);
    races.Attach(engine_.get(), access.tables);
    drivers.Attach(engine_.get(), access.tables);
    schedule.Attach(engine_.get(), access.tables);
    return true;
}
