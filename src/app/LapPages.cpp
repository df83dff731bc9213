#include "app/LapPages.h"

#include "app/LapChart.h"
#include "app/LapGridStyle.h"
#include "store/FormState.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcMain)

namespace {

// How many rows the all-laps model asks its source for at a time.
constexpr int AllLapsPart = 500;

// The widest text a column shows, for its width on a first start: the
// fonts decide, so every column, the date included, fits its values.
QString WidestText(LapTableModel::Field field)
{
    using F = LapTableModel::Field;
    switch (field) {
    case F::Transp: return QStringLiteral("8888888");
    case F::Cognome: return QStringLiteral("Wwwwwwwwwwww");
    case F::Nome: return QStringLiteral("Wwwwwwwww");
    case F::Giro: return QStringLiteral("8888");
    case F::Tempo: return QStringLiteral("8:88.888 >max"); // a lap over the maximum is marked
    case F::Interm1:
    case F::Interm2:
    case F::Interm3: return QStringLiteral("88:88.888");
    case F::Vel: return QStringLiteral("888.8");
    case F::Data: return QStringLiteral("88/88/8888 88:88:88");
    case F::Categ: return QStringLiteral("WWWWW");
    case F::Hits:
    case F::Strength: return QStringLiteral("8888");
    case F::TrTemp: return QStringLiteral("88");
    case F::TrVolt: return QStringLiteral("8.8");
    case F::Battlow: return QStringLiteral("low");
    case F::Tipo: return QStringLiteral("OUT");
    case F::Kart: return QStringLiteral("8888");
    }
    return QStringLiteral("8888");
}

void FitColumns(QTableView *grid, LapTableModel *laps)
{
    using F = LapTableModel::Field;
    const QFontMetrics header(grid->horizontalHeader()->font());
    // Room for the cell's margins, and for the sort arrow in the title.
    constexpr int CellMargin = 12;
    constexpr int TitleMargin = 28;
    for (int c = 0; c < laps->columnCount(); ++c) {
        const F field = laps->Columns()[c].field;
        QFont cell = LapTableModel::CellFont(field);
        cell.setBold(true); // a weak reading's cell is drawn bold
        const int content = QFontMetrics(cell).horizontalAdvance(WidestText(field)) + CellMargin;
        const int title = header.horizontalAdvance(laps->Columns()[c].title) + TitleMargin;
        grid->setColumnWidth(c, std::max(content, title));
    }
}

// A row inserted above the rows in view pushes them down: the view follows
// them unless it shows the top, where the newest laps arrive.
void KeepRowsInView(QTableView *grid, QAbstractItemModel *model)
{
    // Counts in rows, which holds because NewGrid sets ScrollPerItem. With row 10 at the top, one
    // row inserted at 0 moves the bar from 10 to 11 and the same laps stay in view. Rows inserted
    // below the top one change nothing.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, [grid](const QModelIndex &, int first, int last) {
        QScrollBar *bar = grid->verticalScrollBar();
        if (bar->value() > 0 && first <= grid->rowAt(0))
            bar->setValue(bar->value() + (last - first + 1));
    });
}

} // namespace

LapPages::LapPages(StationRuntime &runtime, QTabWidget *pages, QLabel *sel, QLabel *selected)
    : QObject(pages), runtime(runtime), db(runtime.store()), pages(pages), panelSel(sel), panelSelected(selected)
{
    const struct {
        const char *name;
        const char *caption;
        QList<LapTableModel::Column> columns;
        LapTableModel::Order order;
    } defs[LapGrids] = {
        {"PAG_tutti", QT_TR_NOOP("Tutti"), LapTableModel::AllLapsColumns(), &LapTableModel::NewestFirst},
        {"PAG_pilota", QT_TR_NOOP("Pilota"), LapTableModel::DriverColumns(), &LapTableModel::NewestFirst},
        {"PAG_oggi", QT_TR_NOOP("Oggi"), LapTableModel::TodayColumns(), &LapTableModel::FastestFirst},
        {"PAG_migliori", QT_TR_NOOP("Migliori"), LapTableModel::BestColumns(), &LapTableModel::FastestFirst},
    };
    for (int i = 0; i < LapGrids; ++i) {
        auto *page = new QWidget(pages);
        page->setObjectName(QLatin1String(defs[i].name));
        auto *m = new LapTableModel(defs[i].columns, defs[i].order, this);
        m->SetLapRules(db.settings.lunghezza, db.settings.tMinimo, db.settings.tMassimo);
        models[size_t(i)] = m;
        grids[size_t(i)] = NewGrid(page, i + 1, m);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        if (i == PagePilota) {
            auto *split = new QSplitter(Qt::Vertical, page);
            split->addWidget(grids[size_t(i)]);
            XChart = new LapChart(split);
            XChart->setObjectName(QStringLiteral("XChart"));
            split->addWidget(XChart);
            split->setStretchFactor(0, 3);
            split->setStretchFactor(1, 2);
            layout->addWidget(split);
        } else {
            layout->addWidget(grids[size_t(i)]);
        }
        pages->addTab(page, tr(defs[i].caption));
    }
    models[PageTutti]->SetLiveFilter([](const LapRow &) { return true; });
    // A season's table is read a screenful at a time as the grid scrolls.
    models[PageTutti]->SetSource(
        [this](int offset, int limit, const LapTableModel::Give &give) {
            Ask([offset, limit](StoreReader &r) { return r.laps.LapTableRows(offset, limit); }, give,
                [give](const QString &why) {
                    qCWarning(lcMain) << "lap table not read:" << why;
                    give(std::nullopt);
                });
        },
        AllLapsPart);
    models[PagePilota]->SetLiveFilter([this](const LapRow &r) {
        const bool runner = kartShown > 0 ? r.kart == kartShown : r.transp == driverShown;
        return runner && ((r.tempo && *r.tempo > 0) || r.tipo > 0);
    });
    models[PageOggi]->SetLiveFilter(
        [this](const LapRow &r) { return r.tempo && *r.tempo > 0 && r.data.date() == todayShown; });
    for (int page : {PagePilota, PageOggi}) {
        // Title clicks sort, ascending first; a third click goes back to
        // the page's own order.
        QHeaderView *h = grids[size_t(page)]->horizontalHeader();
        h->setSortIndicator(-1, Qt::AscendingOrder);
        h->setSortIndicatorClearable(true);
        grids[size_t(page)]->setSortingEnabled(true);
    }
    for (int page = PageTutti; page < LapGrids; ++page) {
        LockFirstColumn(grids[size_t(page)]);
        KeepRowsInView(grids[size_t(page)], models[size_t(page)]);
    }
    // The chart follows the driver's rows, live laps included.
    LapTableModel *driver = models[PagePilota];
    connect(driver, &QAbstractItemModel::modelReset, this, &LapPages::ShowChart);
    connect(driver, &QAbstractItemModel::rowsInserted, this, &LapPages::ShowChart);
    connect(driver, &QAbstractItemModel::rowsRemoved, this, &LapPages::ShowChart);
    connect(driver, &QAbstractItemModel::dataChanged, this, &LapPages::ShowChart);

    auto *blackPage = new QWidget(pages);
    blackPage->setObjectName(QStringLiteral("PAG_blackList"));
    blackList = new QStandardItemModel(0, 3, this);
    blackList->setHorizontalHeaderLabels({tr("Transp"), tr("Cognome"), tr("Nome")});
    grids[PageBlackList] = NewGrid(blackPage, 5, blackList);
    grids[PageBlackList]->setColumnWidth(0, 72);
    grids[PageBlackList]->setColumnWidth(1, 160);
    grids[PageBlackList]->setColumnWidth(2, 140);
    auto *blackLayout = new QVBoxLayout(blackPage);
    blackLayout->setContentsMargins(2, 2, 2, 2);
    blackLayout->addWidget(grids[PageBlackList]);
    pages->addTab(blackPage, tr("Disabilitati"));

    progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("ProgressBar1"));
    progress->setRange(0, 100);
    progress->hide();

    ACT_refresh = new QAction(tr("Aggiorna"), this);
    ACT_refresh->setObjectName(QStringLiteral("ACT_aggiorna"));
    ACT_refresh->setShortcut(Qt::Key_F5);
    ACT_refresh->setShortcutContext(Qt::WindowShortcut);
    pages->addAction(ACT_refresh);
    connect(ACT_refresh, &QAction::triggered, this, [this, pages] { PageChanged(pages->currentIndex()); });
    ACT_stampa = new QAction(tr("Stampa"), this);
    ACT_stampa->setObjectName(QStringLiteral("ACT_stampa"));
    ACT_stampa->setEnabled(false); // until a lap is selected
    connect(pages, &QTabWidget::currentChanged, this, &LapPages::PageChanged);
    connect(&runtime, &StationRuntime::settingsApplied, this, &LapPages::ApplySettings);
}

QTableView *LapPages::NewGrid(QWidget *page, int number, QAbstractItemModel *model)
{
    auto *grid = new QTableView(page);
    grid->setObjectName(QStringLiteral("XDBGrid%1").arg(number));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    grid->setWordWrap(false);
    grid->setAlternatingRowColors(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->horizontalHeader()->setHighlightSections(false);
    if (auto *laps = qobject_cast<LapTableModel *>(model))
        FitColumns(grid, laps);
    const int page_ = number - 1;
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, page_](const QModelIndex &current) { Select(page_, current); });
    return grid;
}

void LapPages::LockFirstColumn(QTableView *grid)
{
    QHeaderView *h = grid->horizontalHeader();
    h->setSectionsMovable(true);
    // Qt reports the move after it has happened. Dragging column 0 to place 2 arrives as from 0,
    // to 2, and moving 2 back to 0 restores the order. Moves that leave place 0 alone are
    // accepted.
    connect(h, &QHeaderView::sectionMoved, h, [h](int, int from, int to) {
        if (from != 0 && to != 0)
            return;
        // Moving the column back would emit sectionMoved again and call this lambda in turn.
        const QSignalBlocker block(h);
        h->moveSection(to, from);
    });
}

void LapPages::Select(int page, const QModelIndex &current)
{
    if (!current.isValid())
        return;
    if (page < LapGrids) {
        const LapRow &r = models[size_t(page)]->RowAt(current.row());
        selLapIdx = r.idx;
        selTransponder = r.transp;
        selKart = db.settings.numeriKart ? r.kart : 0;
    } else {
        selLapIdx = 0;
        selTransponder = blackList->item(current.row(), 0)->text().toInt();
        selKart = 0;
    }
    TakeDriverNames();
    ShowSelection();
    ACT_stampa->setEnabled(pages->currentIndex() == PageOggi || selLapIdx > 0);
}

void LapPages::TakeDriverNames()
{
    // The row keeps the name it was written with: a driver named later, or
    // on the master station, is known only to the drivers tables.
    const auto take = [this] {
        const DriverInfo d = db.drivers.LookupDriver(selTransponder);
        selSurname = d.cognome;
        selName = d.nome;
    };
    take();
    if (db.settings.client)
        db.RefreshDrivers(true, [take, this, self = QPointer(this)] {
            if (!self)
                return;
            take();
            ShowSelection();
        }, StoreQueries::AnswerWaitMs);
}

void LapPages::SelectFound(const LapRow &row)
{
    selLapIdx = row.idx;
    selTransponder = row.transp;
    selKart = db.settings.numeriKart ? row.kart : 0;
    TakeDriverNames();
    if (pages->currentIndex() != PageTutti)
        pages->setCurrentIndex(PageTutti); // which reads the lap table again
    else
        ReloadAllLaps();
    // The lap may lie far below the rows read so far: read down to it.
    Ask([row](StoreReader &r) { return r.laps.LapTablePosition(row); },
        [this](int position) {
            LapTableModel *all = models[PageTutti];
            while (all->rowCount() <= position && all->canFetchMore({}))
                all->fetchMore({});
            ReselectLap(PageTutti);
            ShowSelection();
            ACT_stampa->setEnabled(selLapIdx > 0);
        },
        [](const QString &why) { qCWarning(lcMain) << "found lap not read into the page:" << why; });
    ShowSelection();
    ACT_stampa->setEnabled(selLapIdx > 0);
}

void LapPages::ShowSelection()
{
    const QString runner = tr("n. %1  %2 %3").arg(selTransponder).arg(selSurname, selName);
    panelSelected->setText(selKart > 0 ? tr("Kart %1  ").arg(selKart) + runner : runner);
}

void LapPages::ShowCount(int rows) { panelSel->setText(tr("Sel.: %1").arg(rows)); }

void LapPages::PageChanged(int page)
{
    // Laps written by another station, or brought back from the spool, are
    // in the table but were never handed to this window.
    ReloadAllLaps();
    for (LapTableModel *m : models)
        m->SetHighlightBestTime(0, false);
    ACT_stampa->setEnabled(page != PageGara && page != PageOggi && selLapIdx > 0);
    if (BBT_cerca)
        BBT_cerca->setEnabled(page == PageTutti || page == PageOggi);
    if (page == PageTutti)
        panelSel->clear();
    const auto shown = [this, page](const QList<LapRow> &rows) {
        models[size_t(page)]->Reload(rows);
        ShowCount(models[size_t(page)]->rowCount());
        // The page holds every lap its best could be among: the driver's
        // of all days, or the day's of all drivers.
        if (page == PagePilota || page == PageOggi)
            models[size_t(page)]->MarkBestLap();
        ReselectLap(page);
    };
    const auto notShown = [](const QString &why) { qCWarning(lcMain) << "page not loaded:" << why; };
    switch (page) {
    case PagePilota:
        driverShown = selTransponder;
        // A kart's page holds its laps on every transponder it carried.
        kartShown = selKart;
        Ask(
            [transp = driverShown, kart = kartShown](StoreReader &r) {
                return kart > 0 ? r.laps.Q_selGiriKart(kart, std::nullopt) : r.laps.Q_selGiri(transp, std::nullopt);
            },
            shown, notShown);
        break;
    case PageOggi:
        todayShown = QDate::currentDate();
        ACT_stampa->setEnabled(true);
        Ask([day = todayShown](StoreReader &r) { return r.laps.Q_selGiriOggi(-1, day); }, shown, notShown);
        break;
    case PageBlackList: LoadBlackList(); break;
    default:
        if (page == PageTutti)
            AfterReads([this] { ReselectLap(PageTutti); });
        break;
    }
    if (page == PageMigliori) {
        progress->setValue(0);
        progress->show();
        // The percentages come from the queries' thread, each queued here.
        const auto told = [bar = QPointer(progress)](int percent) {
            QMetaObject::invokeMethod(bar, [bar, percent] {
                bar->setValue(percent);
                bar->setFormat(QStringLiteral("%1%").arg(percent));
            }, Qt::QueuedConnection);
        };
        const auto over = [this] {
            progress->hide();
            progress->setValue(0);
            progress->resetFormat();
        };
        Ask([minimum = db.settings.tMinimo, maximum = db.settings.tMassimo, idx = selLapIdx, told](StoreReader &r) {
                QDate day = QDate::currentDate();
                if (idx != 0)
                    if (const auto lap = r.laps.Q_findIdx(idx))
                        day = lap->data.date();
                return std::pair{day, r.laps.Q_migliori(minimum, maximum, day, told)};
            },
            [shown, over, this](const std::pair<QDate, QList<LapRow>> &best) {
                bestShown = best.first;
                shown(best.second);
                over();
            },
            // Failures leave the page empty.
            [this, over](const QString &why) {
                models[PageMigliori]->Reload({});
                qCWarning(lcMain) << "best laps not shown:" << why;
                over();
            });
    } else {
        models[PageMigliori]->Reload({});
    }
}

void LapPages::ReselectLap(int page)
{
    const int row = models[size_t(page)]->RowOfIdx(selLapIdx);
    // When the page does not hold the lap, the shared selection stays on it though no row is
    // marked.
    if (row < 0)
        return;
    QTableView *g = grids[size_t(page)];
    // Makes the row current, which brings Select into play as a click would, and the flags mark
    // the whole row in place of the old one.
    g->selectionModel()->setCurrentIndex(models[size_t(page)]->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    g->scrollTo(models[size_t(page)]->index(row, 0));
}

void LapPages::LoadDriverState()
{
    const auto apply = [this] {
        QHash<int32_t, std::pair<QString, QString>> names;
        for (const DriverRow &d : db.drivers.Q_nomeTransp())
            if (d.transp && (!d.cognome.isEmpty() || !d.nome.isEmpty()))
                names.insert(*d.transp, {d.cognome, d.nome});
        for (LapTableModel *m : models) {
            m->SetDisabled(db.drivers.Blacklist());
            m->SetDriverNames(names);
        }
    };
    Ask([](StoreReader &r) { return r.drivers.BlacklistRows(); },
        [this, apply](const QList<int32_t> &rows) {
            db.drivers.SetBlacklist(rows);
            apply();
        },
        [apply](const QString &why) {
            // The list as last read.
            qCWarning(lcMain) << "disabled transponders not read:" << why;
            apply();
        });
}

void LapPages::LoadBlackList()
{
    Ask([](StoreReader &r) { return r.drivers.BlacklistRows(); },
        [this](const QList<int32_t> &rows) {
            blackList->setRowCount(0);
            for (int32_t t : rows) {
                const DriverInfo d = db.drivers.LookupDriver(t);
                auto *number = new QStandardItem(QString::number(t));
                number->setFont(LapGridStyle::TransponderFont());
                number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                QList<QStandardItem *> row{number, new QStandardItem(d.cognome), new QStandardItem(d.nome)};
                row[1]->setFont(LapGridStyle::NameFont());
                row[2]->setFont(LapGridStyle::NameFont());
                blackList->appendRow(row);
            }
        },
        [](const QString &why) { qCWarning(lcMain) << "page not loaded:" << why; });
}

void LapPages::ShowChart()
{
    LapTableModel *m = models[PagePilota];
    QList<LapRow> rows;
    rows.reserve(m->rowCount());
    // Hands over the rows as the page holds them, pits and older days included; ShowLaps picks the
    // day and puts it in time order.
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->RowAt(r);
    XChart->ShowLaps(rows, db.settings.tMinimo);
}

void LapPages::ApplySettings()
{
    for (LapTableModel *m : models)
        m->SetLapRules(db.settings.lunghezza, db.settings.tMinimo, db.settings.tMassimo);
    UpdateColumnVisibility();
    // The best laps, the best-lap marks and the chart follow the minimum.
    PageChanged(pages->currentIndex());
}

void LapPages::ReloadAllLaps()
{
    Ask([](StoreReader &r) { return r.laps.LapTableCount(); },
        [this](int count) {
            lapCount = count;
            emit lapCountChanged(lapCount);
        },
        [](const QString &why) { qCWarning(lcMain) << "lap table not read again:" << why; });
    LoadDriverState();
    models[PageTutti]->Reload();
}

void LapPages::AfterReads(std::function<void()> then)
{
    Ask([](StoreReader &) {}, std::move(then));
}

void LapPages::OnLapRowTaken(const LapRow &row)
{
    for (LapTableModel *m : models)
        m->OnLapRowWritten(row);
}

void LapPages::OnLapRowWritten(const LapRow &row)
{
    const bool added = models[PageTutti]->RowOfIdx(row.idx) < 0;
    if (added)
        ++lapCount;
    for (LapTableModel *m : models)
        m->OnLapRowWritten(row);
    if (added)
        emit lapCountChanged(lapCount);
}

void LapPages::UpdateColumnVisibility()
{
    using F = LapTableModel::Field;
    const auto present = [this](int point) { return runtime.pointPresent(point); };
    const bool readings = runtime.decoderFamily().transponderReadings;
    const bool pits = present(PitIn) || present(PitOut);
    for (int page = PageTutti; page < LapGrids; ++page) {
        const auto hide = [&](F field, bool hidden) {
            const int c = models[size_t(page)]->ColumnOf(field);
            if (c >= 0)
                grids[size_t(page)]->setColumnHidden(c, hidden);
        };
        hide(F::Interm1, !present(Split1));
        hide(F::Interm2, !present(Split2));
        hide(F::Interm3, !present(Split2));
        hide(F::TrTemp, !readings);
        hide(F::TrVolt, !readings);
        hide(F::Tipo, !pits); // the best page has no pit column
        hide(F::Kart, !db.settings.numeriKart);
    }
}

void LapPages::RestoreLayouts(const FormStateStore &store, const QList<QTableView *> &more)
{
    for (QTableView *g : QList<QTableView *>(grids.cbegin(), grids.cend()) + more) {
        // The key is the grid's object name, so renaming a grid loses its saved layout. With
        // nothing stored the default widths stay. A saved state also carries hidden columns, so
        // UpdateColumnVisibility must run after this to have the last word.
        const QByteArray state = store.Value(g->objectName(), QByteArray()).toByteArray();
        if (!state.isEmpty())
            g->horizontalHeader()->restoreState(state);
    }
}

void LapPages::SaveLayouts(FormStateStore &store, const QList<QTableView *> &more) const
{
    // Writes under the same keys that RestoreLayouts reads, so the caller's extra grids need
    // object names of their own, distinct from the ones made here.
    for (QTableView *g : QList<QTableView *>(grids.cbegin(), grids.cend()) + more)
        store.SetValue(g->objectName(), g->horizontalHeader()->saveState());
}
