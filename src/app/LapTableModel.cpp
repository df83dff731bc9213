#include "app/LapTableModel.h"

#include "app/LapGridStyle.h"
#include "codec/TimeValues.h"
#include "core/FreeLaps.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <limits>

using namespace LapGridStyle;

namespace {

bool IsLapTime(const std::optional<int32_t> &ms) { return ms && *ms > 0 && *ms != NoLapYetMs; }

template <typename T> int Compare(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Missing values sort before any value, like the database's NULLs.
int Compare(const std::optional<int32_t> &a, const std::optional<int32_t> &b)
{
    // One side is missing here, so the side with a value is the greater: empty against 0 gives -1.
    if (a.has_value() != b.has_value())
        return a.has_value() ? 1 : -1;
    return a ? Compare(*a, *b) : 0;
}

int CompareField(const LapRow &a, const LapRow &b, LapTableModel::Field field)
{
    using F = LapTableModel::Field;
    switch (field) {
    case F::Transp: return Compare(a.transp, b.transp);
    case F::Cognome: return QString::localeAwareCompare(a.cognome, b.cognome);
    case F::Nome: return QString::localeAwareCompare(a.nome, b.nome);
    case F::Giro: return Compare(a.nGiro, b.nGiro);
    case F::Tempo:
    case F::Vel: return Compare(a.tempo, b.tempo);
    case F::Interm1: return Compare(a.interm1, b.interm1);
    case F::Interm2: return Compare(a.interm2, b.interm2);
    case F::Interm3: return Compare(a.interm3, b.interm3);
    case F::Data: return Compare(a.data, b.data);
    case F::Categ: return QString::localeAwareCompare(a.categ, b.categ);
    case F::Hits: return Compare(a.hits, b.hits);
    case F::Strength: return Compare(a.strength, b.strength);
    case F::TrTemp: return Compare(a.trTemp, b.trTemp);
    case F::TrVolt: return Compare(a.trVolt, b.trVolt);
    case F::Battlow: return Compare(a.battlow, b.battlow);
    case F::Tipo: return Compare(a.tipo, b.tipo);
    case F::Kart: return Compare(a.kart, b.kart);
    }
    return 0;
}

} // namespace

QFont LapTableModel::CellFont(Field f)
{
    if (f == Transp || f == Kart)
        return TransponderFont();
    const bool time = f == Tempo || f == Interm1 || f == Interm2 || f == Interm3;
    return time ? LapTimeFont() : NameFont();
}

LapTableModel::LapTableModel(QList<Column> columns, Order pageOrder, QObject *parent)
    : QAbstractTableModel(parent), columns(std::move(columns)), pageOrder(std::move(pageOrder))
{
}

QList<LapTableModel::Column> LapTableModel::AllLapsColumns()
{
    return {{Transp, tr("Transp."), tr("Transponder")},
            {Kart, tr("Kart"), tr("Numero del kart che portava il transponder")},
            {Cognome, tr("Cognome"), {}},
            {Nome, tr("Nome"), {}},
            {Giro, tr("Giro"), {}},
            {Tempo, tr("Tempo"), {}},
            {Interm1, tr("Interm1"), {}},
            {Interm2, tr("Interm2"), {}},
            {Interm3, tr("Interm3"), {}},
            {Vel, tr("Velocita'"), tr("Velocita' media in km/h")},
            {Data, tr("Data"), {}},
            {Categ, tr("Categ."), tr("Categoria")},
            {Hits, tr("Hits"), {}},
            {Strength, tr("Strength"), {}},
            {TrTemp, tr("Temp."), tr("Temperatura transponder")},
            {TrVolt, tr("Volt"), tr("Tensione transponder")},
            {Battlow, tr("Battery"), tr("Tensione Batteria")},
            {Tipo, tr("Pit"), {}}};
}

QList<LapTableModel::Column> LapTableModel::DriverColumns()
{
    QList<Column> c = AllLapsColumns();
    c.removeIf([](const Column &col) { return col.field == Vel; });
    for (Column &col : c) {
        if (col.field == Transp)
            col.title = tr("Transp");
        else if (col.field == Categ)
            col.title = tr("Categ");
        else if (col.field == TrTemp)
            col.title = tr("Temp");
    }
    return c;
}

QList<LapTableModel::Column> LapTableModel::TodayColumns()
{
    QList<Column> c = DriverColumns();
    // Relies on Transp being the first column of AllLapsColumns.
    c.first().title = tr("transp");
    return c;
}

QList<LapTableModel::Column> LapTableModel::BestColumns()
{
    QList<Column> c = DriverColumns();
    c.removeIf([](const Column &col) { return col.field == Tipo; });
    return c;
}

bool LapTableModel::NewestFirst(const LapRow &a, const LapRow &b)
{
    if (a.data != b.data)
        return a.data > b.data;
    if (a.transp != b.transp)
        return a.transp < b.transp;
    // A row the table does not have yet (idx 0) is the newest.
    const auto order = [](int32_t idx) { return idx == 0 ? std::numeric_limits<int32_t>::max() : idx; };
    return order(a.idx) > order(b.idx);
}

// A row without tempo compares lower than any time and would stand above the fastest lap; equal
// times put the lower idx first.
bool LapTableModel::FastestFirst(const LapRow &a, const LapRow &b)
{
    const int c = Compare(a.tempo, b.tempo);
    return c != 0 ? c < 0 : a.idx < b.idx;
}

void LapTableModel::SetLapRules(int metres, int minimumSeconds, int maximumSeconds)
{
    lunghezza = metres;
    tMinimo = minimumSeconds;
    tMassimo = maximumSeconds;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void LapTableModel::Reload(const QList<LapRow> &newRows)
{
    beginResetModel();
    rows = newRows;
    FillNames(rows.begin(), rows.end());
    if (sortColumn >= 0)
        std::stable_sort(rows.begin(), rows.end(), [this](const LapRow &a, const LapRow &b) { return Above(a, b); });
    endResetModel();
}

void LapTableModel::SetSource(Source read, int part)
{
    source = std::move(read);
    partRows = part;
}

void LapTableModel::Reload()
{
    const int asked = ++generation;
    reading = true;
    source(0, partRows, [this, asked, self = QPointer(this)](const std::optional<QList<LapRow>> &first) {
        if (!self || asked != generation)
            return;
        reading = false;
        if (!first)
            return; // the page stays as it was
        Reload(*first);
        more = first->size() == partRows;
    });
}

bool LapTableModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && more && !reading; }

void LapTableModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Rows written since are on top of the table and of the page alike, so
    // the page's length is where the next part starts.
    const int asked = generation;
    reading = true;
    source(int(rows.size()), partRows, [this, asked, self = QPointer(this)](const std::optional<QList<LapRow>> &next) {
        if (!self || asked != generation)
            return;
        reading = false;
        if (!next)
            return; // asked again at the next scroll
        more = next->size() == partRows;
        Append(*next);
    });
}

void LapTableModel::Append(const QList<LapRow> &more)
{
    if (more.isEmpty())
        return;
    beginInsertRows({}, int(rows.size()), int(rows.size() + more.size() - 1));
    rows.append(more);
    FillNames(rows.end() - more.size(), rows.end());
    endInsertRows();
}

void LapTableModel::FillNames(QList<LapRow>::iterator from, QList<LapRow>::iterator to) const
{
    for (auto r = from; r != to; ++r) {
        if (!r->cognome.isEmpty() || !r->nome.isEmpty())
            continue;
        const auto name = names.constFind(r->transp);
        if (name != names.cend()) {
            r->cognome = name->first;
            r->nome = name->second;
        }
    }
}

void LapTableModel::SetDisabled(const QSet<int32_t> &transponders)
{
    disabled = transponders;
    // Given without roles, this means that anything may have changed. An empty table has no valid
    // corner indexes to announce.
    if (!rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void LapTableModel::SetHighlightBestTime(int32_t ms, bool follow)
{
    highlightBestTime = ms;
    followBest = follow;
    if (!rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

bool LapTableModel::CanBeBest(const LapRow &row) const
{
    return IsLapTime(row.tempo) && CountedLap(*row.tempo, tMinimo, tMassimo);
}

void LapTableModel::MarkBestLap()
{
    // Zero stands for no best yet. If no row qualifies it is passed on with following enabled, so
    // the first good lap written later takes the mark.
    int32_t best = 0;
    for (const LapRow &r : std::as_const(rows))
        if (CanBeBest(r) && (best == 0 || *r.tempo < best))
            best = *r.tempo;
    SetHighlightBestTime(best, true);
}

// Compares with the mark and not with the rows, so it can run before the new row is in the list.
void LapTableModel::FollowBest(const LapRow &row)
{
    if (!followBest || !CanBeBest(row))
        return;
    if (highlightBestTime == 0 || *row.tempo < highlightBestTime)
        SetHighlightBestTime(*row.tempo, true);
}

// Must stay a strict order, false for a row against itself, because the sorts and binary searches
// depend on it.
bool LapTableModel::Above(const LapRow &a, const LapRow &b) const
{
    if (sortColumn >= 0) {
        const int c = CompareField(a, b, columns[sortColumn].field);
        if (c != 0)
            return sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    // Ties follow the page order whichever way the column is sorted: with Cognome descending,
    // NewestFirst still puts a driver's latest lap on top.
    return pageOrder(a, b);
}

int LapTableModel::RowOfIdx(int32_t idx) const
{
    const auto it = std::find_if(rows.cbegin(), rows.cend(), [idx](const LapRow &r) { return r.idx == idx; });
    return it == rows.cend() ? -1 : int(it - rows.cbegin());
}

int LapTableModel::RowOf(const LapRow &row) const
{
    if (const int stored = row.idx > 0 ? RowOfIdx(row.idx) : -1; stored >= 0 || row.key.isEmpty())
        return stored;
    // Shown before the table had it: found again by its key.
    const auto it = std::find_if(rows.cbegin(), rows.cend(),
                                 [&row](const LapRow &r) { return r.idx == 0 && r.key == row.key; });
    return it == rows.cend() ? -1 : int(it - rows.cbegin());
}

void LapTableModel::Insert(const LapRow &row)
{
    // The place is found first because views must be told the position before the list changes.
    // Ties go below the rows already there.
    const auto at = std::upper_bound(rows.cbegin(), rows.cend(), row,
                                     [this](const LapRow &a, const LapRow &b) { return Above(a, b); });
    const int pos = int(at - rows.cbegin());
    beginInsertRows({}, pos, pos);
    rows.insert(pos, row);
    endInsertRows();
}

void LapTableModel::OnLapRowWritten(const LapRow &row)
{
    if (!live)
        return;
    const int old = RowOf(row);
    if (!live(row)) {
        if (old >= 0) {
            beginRemoveRows({}, old, old);
            rows.removeAt(old);
            endRemoveRows();
        }
        return;
    }
    FollowBest(row);
    if (old < 0) {
        Insert(row);
        return;
    }
    // A changed row keeps its place unless its new values move it; a move
    // (not a removal) keeps it selected.
    rows.removeAt(old);
    const int pos = int(std::upper_bound(rows.cbegin(), rows.cend(), row,
                                         [this](const LapRow &a, const LapRow &b) { return Above(a, b); }) -
                        rows.cbegin());
    rows.insert(old, row);
    if (pos != old) {
        beginMoveRows({}, old, old, {}, pos > old ? pos + 1 : pos);
        rows.move(old, pos);
        endMoveRows();
    }
    emit dataChanged(index(pos, 0), index(pos, columnCount() - 1));
}

void LapTableModel::sort(int column, Qt::SortOrder order)
{
    // Must come before the persistent indexes are read, because views and selection models may
    // save theirs in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int32_t> idxOf;
    idxOf.reserve(before.size());
    for (const QModelIndex &i : before)
        idxOf << rows[i.row()].idx;
    sortColumn = column >= 0 && column < columnCount() ? column : -1;
    sortOrder = order;
    std::stable_sort(rows.begin(), rows.end(), [this](const LapRow &a, const LapRow &b) { return Above(a, b); });
    // The current and selected rows stay with their laps.
    QHash<int32_t, int> rowOf;
    for (int r = 0; r < rows.size(); ++r)
        rowOf.insert(rows[r].idx, r);
    QModelIndexList after;
    after.reserve(before.size());
    // Both lists must match entry by entry. If a lap goes from row 3 to row 0, its index (3, 2)
    // becomes (0, 2).
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf.value(idxOf[i]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A column set may lack a field: Vel gives -1 in the driver grid.
int LapTableModel::ColumnOf(Field field) const
{
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field == field)
            return c;
    return -1;
}

int LapTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows.size()); }

int LapTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns.size());
}

QVariant LapTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const LapRow &r = rows[index.row()];
    const Field field = columns[index.column()].field;
    switch (role) {
    case Qt::DisplayRole: return Text(r, field);
    case Qt::BackgroundRole: return Background(r, field);
    case Qt::ForegroundRole:
        if (field == Tipo && (r.tipo == 1 || r.tipo == 2))
            return QColor(r.tipo == 1 ? Qt::red : Qt::darkGreen);
        return {};
    case Qt::FontRole: {
        QFont f = CellFont(field);
        if (Background(r, field) == QVariant(PAN_err))
            f.setBold(true);
        return f;
    }
    case Qt::TextAlignmentRole:
        if (field == Cognome || field == Nome || field == Categ)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (field == Battlow || field == Tipo)
            return QVariant(Qt::AlignCenter);
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant LapTableModel::Background(const LapRow &r, Field field) const
{
    // The best mark wins over the weakness colours, and rows sharing that time are all marked.
    if (highlightBestTime != 0 && r.tempo && *r.tempo == highlightBestTime)
        return PAN_meglio;
    const Weakness weak = WeaknessOf(r.battlow, r.hits, r.strength);
    if (weak == Weakness::None)
        return {};
    // One weakness colours the whole row: with a weak battery the Battlow cell gets PAN_err and
    // the other cells PAN_warning.
    const Field offending = weak == Weakness::Battery ? Battlow : weak == Weakness::Hits ? Hits : Strength;
    return field == offending ? PAN_err : PAN_warning;
}

QString LapTableModel::Text(const LapRow &r, Field field) const
{
    const bool off = disabled.contains(r.transp);
    switch (field) {
    case Transp: return QString::number(r.transp);
    case Cognome: return r.cognome;
    case Nome: return r.nome;
    case Giro: return r.nGiro < 1 ? QString() : QString::number(r.nGiro);
    case Tempo: return LapTimeText(r.tempo, off, tMinimo, tMassimo);
    case Interm1: return SplitTimeText(r.interm1, off);
    case Interm2: return SplitTimeText(r.interm2, off);
    case Interm3: return SplitTimeText(r.interm3, off);
    case Vel: {
        const float speed = (lunghezza != 0 && IsLapTime(r.tempo)) ? LapSpeed(lunghezza, *r.tempo) : 0.0f;
        return speed == 0.0f ? QString() : QLocale().toString(double(speed), 'f', 1);
    }
    // Seconds matter at a track: two passings a few seconds apart.
    case Data: return r.data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Categ: return r.categ;
    case Hits: return CountText(r.hits);
    case Strength: return CountText(r.strength);
    case TrTemp: return r.trTemp <= 0 ? QString() : QString::number(r.trTemp, 'f', 0);
    case TrVolt: return r.trVolt <= 0 ? QString() : QLocale().toString(r.trVolt, 'f', 1);
    case Battlow: return BatteryText(r.battlow);
    case Tipo: return r.tipo == 1 ? QStringLiteral("IN") : r.tipo == 2 ? QStringLiteral("OUT") : QString();
    case Kart: return r.kart > 0 ? QString::number(r.kart) : QString();
    }
    return {};
}

QVariant LapTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns[section].title;
    if (role == Qt::ToolTipRole && !columns[section].hint.isEmpty())
        return columns[section].hint;
    if (role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    return {};
}
