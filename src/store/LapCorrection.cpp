#include "store/LapCorrection.h"

#include <QJsonValue>

QList<int32_t> LapCorrection::Transponders() const
{
    if (kind == MoveCrossing && toTransp != transp)
        return {transp, toTransp};
    return {transp};
}

namespace {

QJsonValue Optional(const std::optional<int64_t> &v) { return v ? QJsonValue(qint64(*v)) : QJsonValue(); }

std::optional<int64_t> ReadOptional(const QJsonValue &v)
{
    return v.isDouble() ? std::optional<int64_t>(v.toInteger()) : std::nullopt;
}

QJsonValue Stamp(const QDateTime &t) { return t.isValid() ? QJsonValue(t.toMSecsSinceEpoch()) : QJsonValue(); }

QDateTime ReadStamp(const QJsonValue &v)
{
    return v.isDouble() ? QDateTime::fromMSecsSinceEpoch(v.toInteger()) : QDateTime();
}

} // namespace

QJsonObject LapCorrection::ToJson() const
{
    return {{"key", key},
            {"kind", int(kind)},
            {"lapIdx", lapIdx},
            {"transp", transp},
            {"lapNo", lapNo},
            {"lapTime", Optional(lapTime)},
            {"splitAt", Optional(splitAt)},
            {"toTransp", toTransp},
            {"crossingMs", Optional(crossingMs)},
            {"lapAtMs", Optional(lapAtMs)},
            {"made", Stamp(made)},
            {"station", station},
            {"undone", Stamp(undone)},
            {"undoneBy", undoneBy}};
}

LapCorrection LapCorrection::FromJson(const QJsonObject &o)
{
    LapCorrection c;
    c.key = o.value("key").toString();
    c.kind = Kind(o.value("kind").toInt());
    c.lapIdx = o.value("lapIdx").toInt();
    c.transp = o.value("transp").toInt();
    c.lapNo = o.value("lapNo").toInt();
    if (const auto t = ReadOptional(o.value("lapTime")))
        c.lapTime = int32_t(*t);
    if (const auto t = ReadOptional(o.value("splitAt")))
        c.splitAt = int32_t(*t);
    c.toTransp = o.value("toTransp").toInt();
    c.crossingMs = ReadOptional(o.value("crossingMs"));
    c.lapAtMs = ReadOptional(o.value("lapAtMs"));
    c.made = ReadStamp(o.value("made"));
    c.station = o.value("station").toString();
    c.undone = ReadStamp(o.value("undone"));
    c.undoneBy = o.value("undoneBy").toString();
    return c;
}
