#include "core/Runner.h"

Runner RunnerOf(const TDataB &db, int32_t transp, const QDateTime &when)
{
    return {transp, db.settings.numeriKart ? db.karts.KartAt(transp, when) : 0};
}
