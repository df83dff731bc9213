#include "store/LapFields.h"

#include "store/SqlEngine.h"

#include <QStringList>

namespace {

// idx first: the writes leave it to the table.
constexpr const char *Fields[] = {"idx",      "transp",  "tempo",   "interm1", "interm2", "interm3", "data",
                                  "flStampa", "tTransp", "hits",    "strength", "battlow", "trVolt", "trTemp",
                                  "tipo",     "nGiro",   "nome",    "cognome", "categ",   "pagato", "rowKey",
                                  "tDecoder", "kart"};

// Starts at 1 to pass over idx. With the prefix ":P" the result runs ":Ptransp, :Ptempo" and so on
// to ":ProwKey", 20 names in list order.
QString Joined(const QString &prefix)
{
    QStringList names;
    for (size_t i = 1; i < std::size(Fields); ++i)
        names << prefix + QLatin1String(Fields[i]);
    return names.join(QStringLiteral(", "));
}

} // namespace

LapReader::LapReader(const QSqlRecord &r)
{
    // Fails the build when the list grows or shrinks without FieldCount, which sizes at_. A name
    // the record lacks is stored as -1.
    static_assert(std::size(Fields) == FieldCount);
    for (int i = 0; i < FieldCount; ++i)
        at_[i] = r.indexOf(QLatin1String(Fields[i]));
}

LapRow LapReader::Read(const QSqlQuery &q) const
{
    LapRow row;
    row.idx = q.value(at_[0]).toInt();
    row.transp = q.value(at_[1]).toInt();
    row.tempo = StoreEngine::ReadTime(q.value(at_[2]));
    row.interm1 = StoreEngine::ReadTime(q.value(at_[3]));
    row.interm2 = StoreEngine::ReadTime(q.value(at_[4]));
    row.interm3 = StoreEngine::ReadTime(q.value(at_[5]));
    row.data = StoreEngine::ReadStamp(q.value(at_[6]));
    row.flStampa = q.value(at_[7]).toBool();
    row.tTransp = StoreEngine::ReadTime(q.value(at_[8]));
    row.hits = q.value(at_[9]).toInt();
    row.strength = q.value(at_[10]).toInt();
    row.battlow = q.value(at_[11]).toBool();
    row.trVolt = q.value(at_[12]).toDouble();
    row.trTemp = q.value(at_[13]).toDouble();
    row.tipo = int16_t(q.value(at_[14]).toInt());
    row.nGiro = q.value(at_[15]).toInt();
    row.nome = StoreEngine::ReadText(q.value(at_[16]));
    row.cognome = StoreEngine::ReadText(q.value(at_[17]));
    row.categ = StoreEngine::ReadText(q.value(at_[18]));
    row.pagato = q.value(at_[19]).toBool();
    if (at_[20] >= 0)
        row.key = StoreEngine::ReadText(q.value(at_[20]));
    if (at_[21] >= 0 && !q.value(at_[21]).isNull())
        row.tDecoder = q.value(at_[21]).toLongLong();
    if (at_[22] >= 0)
        row.kart = q.value(at_[22]).toInt();
    return row;
}

QString LapFieldNames()
{
    return Joined({});
}

QString LapFieldPlaceholders()
{
    return Joined(QStringLiteral(":P"));
}

StoreBinds LapValues(const LapRow &r)
{
    return {{":Ptransp", r.transp},
            {":Ptempo", StoreEngine::TimeValue(r.tempo)},
            {":Pinterm1", StoreEngine::TimeValue(r.interm1)},
            {":Pinterm2", StoreEngine::TimeValue(r.interm2)},
            {":Pinterm3", StoreEngine::TimeValue(r.interm3)},
            {":Pdata", StoreEngine::StampValue(r.data)},
            {":PflStampa", r.flStampa},
            {":PtTransp", StoreEngine::TimeValue(r.tTransp)},
            {":Phits", r.hits},
            {":Pstrength", r.strength},
            {":Pbattlow", r.battlow},
            {":PtrVolt", r.trVolt},
            {":PtrTemp", r.trTemp},
            {":Ptipo", r.tipo},
            {":PnGiro", r.nGiro},
            {":Pnome", StoreEngine::TextValue(r.nome, 20)},
            {":Pcognome", StoreEngine::TextValue(r.cognome, 20)},
            {":Pcateg", StoreEngine::TextValue(r.categ, 10)},
            {":Ppagato", r.pagato},
            // No key is NULL, so rows written by hand never match each other.
            {":ProwKey", r.key.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                         : StoreEngine::TextValue(r.key, LapKeyWidth)},
            {":PtDecoder", r.tDecoder ? QVariant(qint64(*r.tDecoder)) : QVariant(QMetaType::fromType<qint64>())},
            {":Pkart", r.kart}};
}
