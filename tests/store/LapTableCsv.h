#pragma once
// A station's lap table beside a file of expected laps: the lines of a CSV
// file without its '#' comments, and the table's rows in the order they were
// written, one "transponder,nGiro,tempoMs,tipo" line a row. Header only.

#include "store/DataBase.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

// The lines of a CSV file without its '#' comments, the column line first.
inline QStringList CsvLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qWarning() << "cannot read" << path;
    QStringList lines;
    while (!file.atEnd())
        if (const QString line = QString::fromLatin1(file.readLine()).trimmed();
            !line.isEmpty() && !line.startsWith('#'))
            lines << line;
    return lines;
}

// The lap table in the order the rows were written, one CSV line a row.
inline QStringList LapTableLines(TDataB &db)
{
    QList<LapRow> rows = db.laps.LapTableRows();
    std::sort(rows.begin(), rows.end(), [](const LapRow &a, const LapRow &b) { return a.idx < b.idx; });
    QStringList lines;
    for (const LapRow &r : rows)
        lines << QStringLiteral("%1,%2,%3,%4")
                     .arg(r.transp)
                     .arg(r.nGiro)
                     .arg(r.tempo ? QString::number(*r.tempo) : QString())
                     .arg(r.tipo);
    return lines;
}
