#include "store/StationTables.h"

#include <QRegularExpression>
#include <QStringList>

StationTables StationTables::OfInstance(int istanza)
{
    StationTables own;
    const QString suffix = QString::number(istanza);
    for (QString *name : {&own.laps, &own.race, &own.raceLaps, &own.raceCrossings, &own.penalties, &own.blacklist,
                          &own.values, &own.resume, &own.karts, &own.corrections, &own.schedule,
                          &own.sessionResults})
        *name += suffix;
    return own;
}

QList<std::pair<QString, QString>> StationTables::Pairs() const
{
    const StationTables shared;
    return {{shared.laps, laps},           {shared.race, race},     {shared.raceLaps, raceLaps},
            {shared.raceCrossings, raceCrossings}, {shared.penalties, penalties},
            {shared.blacklist, blacklist}, {shared.values, values}, {shared.resume, resume},
            {shared.karts, karts},         {shared.corrections, corrections},
            {shared.schedule, schedule},   {shared.sessionResults, sessionResults}};
}

QString StationTables::Sql(const QString &text) const
{
    if (Shared())
        return text;
    static const QRegularExpression sharedNames = [] {
        QStringList names;
        for (const auto &pair : StationTables().Pairs())
            names << QRegularExpression::escape(pair.first);
        return QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(names.join(QLatin1Char('|'))));
    }();
    const QList<std::pair<QString, QString>> pairs = Pairs();
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = sharedNames.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        for (const auto &[shared, own] : pairs)
            if (shared == m.capturedView(1))
                out += own;
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}
