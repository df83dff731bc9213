#pragma once
// The lap pages of the main window: "Tutti", "Pilota" (with the driver's
// lap chart), "Oggi", "Migliori" and "Disabilitati". They run their page's
// query when the page is entered or refreshed (F5), keep "Tutti", "Pilota"
// and "Oggi" up to date row by row as laps are written, follow the
// operator's selected lap, and write the status-bar panels "Sel.:", the
// selected transponder and the progress of long queries.

#include "app/LapTableModel.h"
#include "station/StationRuntime.h"

#include <QObject>
#include <array>

class FormStateStore;
class LapChart;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

class LapPages : public QObject {
    Q_OBJECT
public:
    enum Page { PageTutti, PagePilota, PageOggi, PageMigliori, PageBlackList, PageGara };
    static constexpr int LapGrids = 4; // XDBGrid1..XDBGrid4 show lap rows

    // Adds the five lap pages to pages; sel and selected are the status
    // panels 1 and 2.
    LapPages(StationRuntime &runtime, QTabWidget *pages, QLabel *sel, QLabel *selected);

    // LMDPageControl2Change: after the active page changed (also F5).
    void PageChanged(int page);
    void UpdateColumnVisibility();
    // The settings changed: cut marks, speeds and best laps as they say now.
    void ApplySettings();
    // Reads the lap table again into "Tutti".
    void ReloadAllLaps();
    // then runs once the pages have what was asked for so far.
    void AfterReads(std::function<void()> then);
    // Rows of the lap table (not only those read into "Tutti").
    int LapCount() const { return lapCount; }
    void OnLapRowWritten(const LapRow &row);
    // A row the core handed to the store: shown at once, counted once the
    // table has it.
    void OnLapRowTaken(const LapRow &row);

    // Grid layouts (column order, widths, sort) kept across runs.
    void RestoreLayouts(const FormStateStore &store, const QList<QTableView *> &more);
    void SaveLayouts(FormStateStore &store, const QList<QTableView *> &more) const;
    // Column 0 stays where it is, and nothing is moved in front of it.
    static void LockFirstColumn(QTableView *grid);

    int32_t selectedLapIdx() const { return selLapIdx; }
    int32_t selectedTransponder() const { return selTransponder; }
    int32_t selectedKart() const { return selKart; }
    QString selectedSurname() const { return selSurname; }
    QString selectedName() const { return selName; }
    // A found lap becomes the selection (search): "Tutti" reads down to it,
    // shows it and selects it.
    void SelectFound(const LapRow &row);
    // The day the "Migliori" page shows.
    QDate bestDay() const { return bestShown; }

    QTableView *grid(int page) const { return grids[size_t(page)]; }
    LapTableModel *model(int page) const { return models[size_t(page)]; }
    QStandardItemModel *blackListModel() const { return blackList; }
    LapChart *chart() const { return XChart; }
    QProgressBar *progressBar() const { return progress; }
    QAction *refreshAction() const { return ACT_refresh; }
    // The print action's state as the page allows it (its work comes with
    // the lap actions); BBT_cerca likewise.
    QAction *printAction() const { return ACT_stampa; }
    void SetSearchButton(QPushButton *button) { BBT_cerca = button; }

signals:
    // The rows of the lap table, whenever they were counted again.
    void lapCountChanged(int laps);

private:
    // A page's question, on the store's queries thread; the answer comes
    // here while the pages live.
    template <class Work, class Answer>
    void Ask(Work work, Answer answer, std::function<void(const QString &)> failed = {})
    {
        db.queries.Ask(this, std::move(work), std::move(answer), std::move(failed));
    }
    QTableView *NewGrid(QWidget *page, int number, QAbstractItemModel *model);
    void Select(int page, const QModelIndex &current);
    void ShowSelection();
    // The selected transponder's names from the drivers tables.
    void TakeDriverNames();
    void ReselectLap(int page);
    // The disabled transponders and the drivers' names, for every page.
    void LoadDriverState();
    void LoadBlackList();
    void ShowChart();
    void ShowCount(int rows);

    StationRuntime &runtime;
    TDataB &db;
    QTabWidget *pages;
    QLabel *panelSel;
    QLabel *panelSelected;
    std::array<QTableView *, 5> grids{};
    std::array<LapTableModel *, LapGrids> models{};
    QStandardItemModel *blackList = nullptr;
    LapChart *XChart = nullptr;
    QProgressBar *progress = nullptr;
    QAction *ACT_refresh = nullptr;
    QAction *ACT_stampa = nullptr;
    QPushButton *BBT_cerca = nullptr;
    int32_t selLapIdx = 0;
    int32_t selTransponder = 0;
    int32_t selKart = 0; // of the selected row, where the track names karts
    QString selSurname, selName;
    int lapCount = 0;
    int32_t driverShown = 0; // transponder of the "Pilota" rows
    int32_t kartShown = 0;   // their kart instead, when not 0
    QDate todayShown;        // day of the "Oggi" rows
    QDate bestShown;         // day of the "Migliori" rows
};
