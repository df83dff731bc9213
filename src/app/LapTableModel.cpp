#include "app/LapTableModel.h"

#include "core/FreeLaps.h"
#include "core/LapTimeText.h"

namespace {

QString LapTimeCell(const std::optional<int32_t> &ms)
{
    if (!ms || *ms == 0 || *ms == NoLapYetMs)
        return {};
    return FormatLapTime(false, false, *ms);
}

} // namespace

LapTableModel::LapTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void LapTableModel::Reload(const QList<LapRow> &rowsNewestFirst)
{
    beginResetModel();
    rows.clear();
    byIdx.clear();
    rows.reserve(rowsNewestFirst.size());
    for (auto it = rowsNewestFirst.crbegin(); it != rowsNewestFirst.crend(); ++it) {
        byIdx.insert(it->idx, rows.size());
        rows.append(*it);
    }
    endResetModel();
}

void LapTableModel::OnLapRowWritten(const LapRow &row)
{
    if (const auto it = byIdx.constFind(row.idx); it != byIdx.cend()) {
        rows[*it] = row;
        const int viewRow = int(rows.size() - 1 - *it);
        emit dataChanged(index(viewRow, 0), index(viewRow, ColumnCount - 1));
        return;
    }
    beginInsertRows({}, 0, 0);
    byIdx.insert(row.idx, rows.size());
    rows.append(row);
    endInsertRows();
}

int LapTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

int LapTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LapTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return Text(RowAt(index.row()), index.column());
}

QString LapTableModel::Text(const LapRow &r, int column) const
{
    switch (column) {
    case ColTransp: return QString::number(r.transp);
    case ColCognome: return r.cognome;
    case ColNome: return r.nome;
    case ColGiro: return r.nGiro < 1 ? QString() : QString::number(r.nGiro);
    case ColTempo: return LapTimeCell(r.tempo);
    case ColInterm1: return LapTimeCell(r.interm1);
    case ColInterm2: return LapTimeCell(r.interm2);
    case ColInterm3: return LapTimeCell(r.interm3);
    case ColVel: {
        const float speed = (lunghezza != 0 && r.tempo) ? LapSpeed(lunghezza, *r.tempo) : 0.0f;
        return speed == 0.0f ? QString() : QLocale().toString(double(speed), 'f', 1);
    }
    case ColData: return QLocale().toString(r.data, QLocale::ShortFormat);
    case ColCateg: return r.categ;
    case ColHits: return r.hits < 0 ? QString() : QString::number(r.hits);
    case ColStrength: return r.strength < 0 ? QString() : QString::number(r.strength);
    case ColTemp: return r.trTemp <= 0 ? QString() : QString::number(r.trTemp, 'f', 0);
    case ColVolt: return r.trVolt <= 0 ? QString() : QLocale().toString(r.trVolt, 'f', 1);
    case ColBattery: return r.battlow ? QStringLiteral("low") : QString();
    case ColPit: return r.tipo == 1 ? QStringLiteral("IN") : r.tipo == 2 ? QStringLiteral("OUT") : QString();
    default: return {};
    }
}

QVariant LapTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[ColumnCount] = {
        QT_TR_NOOP("Transp."), QT_TR_NOOP("Cognome"), QT_TR_NOOP("Nome"),    QT_TR_NOOP("Giro"),
        QT_TR_NOOP("Tempo"),   "Interm1",             "Interm2",             "Interm3",
        QT_TR_NOOP("Velocita'"), QT_TR_NOOP("Data"),  QT_TR_NOOP("Categ."),  "Hits",
        "Strength",            QT_TR_NOOP("Temp."),   "Volt",                "Battery",
        "Pit"};
    return section >= 0 && section < ColumnCount ? tr(titles[section]) : QVariant();
}
