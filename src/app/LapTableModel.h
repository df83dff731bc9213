#pragma once
// Lap rows as one lap grid shows them: the columns of that grid, the text
// and colour rules of LapGridStyle, and an order. Rows written by the lap
// computation come in one by one (OnLapRowWritten) and take their place in
// the order, so a live page never re-runs its query per passing; selection
// and scroll position follow the rows.

#include "store/DataBase.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

class LapTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Field {
        Transp, Cognome, Nome, Giro, Tempo, Interm1, Interm2, Interm3, Vel, Data, Categ, Hits, Strength, TrTemp,
        TrVolt, Battlow, Tipo, Kart
    };
    struct Column {
        Field field;
        QString title;
        QString hint;
    };
    // The rows of the page in its own order: true when a goes above b.
    using Order = std::function<bool(const LapRow &a, const LapRow &b)>;
    // Which written rows belong to the page; empty takes none.
    using Filter = std::function<bool(const LapRow &row)>;

    LapTableModel(QList<Column> columns, Order pageOrder, QObject *parent = nullptr);

    // The grids' column sets.
    static QList<Column> AllLapsColumns();  // Tutti
    static QList<Column> DriverColumns();   // Pilota
    static QList<Column> TodayColumns();    // Oggi
    static QList<Column> BestColumns();     // Migliori
    // The font of a column's cells (bold where a reading is weak).
    static QFont CellFont(Field field);
    static bool NewestFirst(const LapRow &a, const LapRow &b);
    static bool FastestFirst(const LapRow &a, const LapRow &b);

    // Rows as the page's query gave them (already in the page's order).
    void Reload(const QList<LapRow> &rows);
    void SetLiveFilter(Filter accepts) { live = std::move(accepts); }
    // A page too long to hold: rows are read part by part as the grid
    // scrolls down. Reload() reads the first part. The source hands each
    // part to `give` when it has it, now or later (off this thread), or
    // nothing when the read failed: a part asked before a reload is not
    // given after it.
    using Give = std::function<void(const std::optional<QList<LapRow>> &rows)>;
    using Source = std::function<void(int offset, int limit, Give give)>;
    void SetSource(Source read, int partRows);
    void Reload();
    // A row was appended to the lap table or changed in place; or handed
    // to the store (idx 0), until the table's row takes its place.
    void OnLapRowWritten(const LapRow &row);

    // The track length (speeds) and the minimum lap time in seconds ("cut"
    // laps); the rows shown are drawn again with them.
    void SetLapRules(int metres, int minimumSeconds, int maximumSeconds);
    void SetDisabled(const QSet<int32_t> &transponders);
    // The drivers' names by transponder, for the rows read from now on that
    // were written without a name (the driver was named later). A row keeps
    // the name it was written with: a rented transponder changes hands.
    void SetDriverNames(const QHash<int32_t, std::pair<QString, QString>> &byTransponder) { names = byTransponder; }
    // The lap time marked as the page's best; 0 marks none. With followBest,
    // a faster lap written later becomes the mark.
    void SetHighlightBestTime(int32_t ms, bool followBest);
    int32_t HighlightBestTime() const { return highlightBestTime; }
    // Marks the page's best lap among its rows and follows faster laps
    // written later: laps of one second or less, and cut laps, are no best.
    void MarkBestLap();

    const LapRow &RowAt(int row) const { return rows[row]; }
    int RowOfIdx(int32_t idx) const; // -1 when the page does not hold it
    int ColumnOf(Field field) const; // -1 when the grid has no such column
    const QList<Column> &Columns() const { return columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // column -1: the page's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    // The row shown for this one: the same idx, or a row shown before the
    // table had it, by its key; -1 for none.
    int RowOf(const LapRow &row) const;
    QString Text(const LapRow &r, Field field) const;
    QVariant Background(const LapRow &r, Field field) const;
    bool Above(const LapRow &a, const LapRow &b) const; // the order in force
    void Insert(const LapRow &row);
    void Append(const QList<LapRow> &more); // the next part of a long page
    void FollowBest(const LapRow &row);
    void FillNames(QList<LapRow>::iterator from, QList<LapRow>::iterator to) const;
    bool CanBeBest(const LapRow &row) const;

    QList<Column> columns;
    Order pageOrder;
    Filter live;
    Source source;
    int partRows = 0;
    bool more = false; // the source has rows below the last one read
    bool reading = false; // a part was asked and has not come yet
    int generation = 0;   // of the parts asked, counted at each Reload
    QList<LapRow> rows; // in the order in force
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    int lunghezza = 0;
    int tMinimo = 0;
    int tMassimo = 0; // 0: no maximum lap time
    QSet<int32_t> disabled;
    QHash<int32_t, std::pair<QString, QString>> names;
    int32_t highlightBestTime = 0;
    bool followBest = false;
};
