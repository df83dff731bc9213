#pragma once
// The lap table as the "Tutti" grid shows it: every row, newest first. Rows
// written by the lap computation come in one by one as they are stored, so
// no query runs per passing.

#include "store/DataBase.h"

#include <QAbstractTableModel>
#include <QHash>

class LapTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColTransp, ColCognome, ColNome, ColGiro, ColTempo, ColInterm1, ColInterm2, ColInterm3, ColVel,
        ColData, ColCateg, ColHits, ColStrength, ColTemp, ColVolt, ColBattery, ColPit, ColumnCount
    };

    explicit LapTableModel(QObject *parent = nullptr);

    // rows newest first, as the lap table's order gives them.
    void Reload(const QList<LapRow> &rowsNewestFirst);
    // A row was appended (new idx: it goes on top) or changed in place.
    void OnLapRowWritten(const LapRow &row);
    // Track length for the speed column; 0 leaves it blank.
    void SetTrackLength(int metres) { lunghezza = metres; }

    const LapRow &RowAt(int viewRow) const { return rows[rows.size() - 1 - viewRow]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Text(const LapRow &r, int column) const;

    QList<LapRow> rows;              // oldest first, so a new row is an append
    QHash<int32_t, qsizetype> byIdx; // idx -> position in rows
    int lunghezza = 0;
};
