#include "app/Main.h"

#include "app/LapTableModel.h"
#include "app/OperatorPrompts.h"
#include "app/RacePage.h"
#include "app/ReceiverPanel.h"
#include "app/Stampa.h"
#include "feed/DataNetwork.h"
#include "feed/MasterLink.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMain, "kestrino.main")

namespace {
enum Page { PageTutti, PagePilota, PageOggi, PageMigliori, PageBlackList, PageGara };
} // namespace

TFormMain::TFormMain(StationRuntime &runtime, OperatorPrompts &prompts, const StationClock &clock, QWidget *parent)
    : QMainWindow(parent), runtime(runtime), db(runtime.store()), prompts(prompts), clock(clock),
      formState(db.folders.config)
{
    setObjectName(QStringLiteral("FormMain"));
    BuildWindow();
    // The print form answers the runtime's print requests from now on.
    FormStampa = new TFormStampa(runtime, prompts, nullptr, this);
    FormCreate();
}

TFormMain::~TFormMain()
{
    FormClose();
}

void TFormMain::BuildWindow()
{
    setWindowTitle(QApplication::applicationDisplayName());
    setMinimumSize(690, 585);
    resize(742 + 100, 655);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);

    pages = new QTabWidget(central);
    pages->setObjectName(QStringLiteral("LMDPageControl2"));
    const struct {
        const char *name;
        const char *caption;
    } pageDefs[] = {{"PAG_tutti", QT_TR_NOOP("Tutti")},        {"PAG_pilota", QT_TR_NOOP("Pilota")},
                    {"PAG_oggi", QT_TR_NOOP("Oggi")},          {"PAG_migliori", QT_TR_NOOP("Migliori")},
                    {"PAG_blackList", QT_TR_NOOP("Disabilitati")}};
    for (int i = 0; i < PageGara; ++i) {
        auto *page = new QWidget(pages);
        page->setObjectName(QLatin1String(pageDefs[i].name));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        grids[size_t(i)] = new QTableView(page);
        grids[size_t(i)]->setObjectName(QStringLiteral("XDBGrid%1").arg(i + 1));
        grids[size_t(i)]->setSelectionBehavior(QAbstractItemView::SelectRows);
        grids[size_t(i)]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grids[size_t(i)]->verticalHeader()->hide();
        layout->addWidget(grids[size_t(i)]);
        pages->addTab(page, tr(pageDefs[i].caption));
    }
    lapTable = new LapTableModel(this);
    lapTable->SetTrackLength(db.settings.lunghezza);
    grids[PageTutti]->setModel(lapTable);

    PAG_gara = new RacePage(runtime, prompts, pages);
    PAG_gara->setObjectName(QStringLiteral("PAG_gara"));
    grids[PageGara] = PAG_gara->XDBGrid6;
    pages->addTab(PAG_gara, tr("Gara"));
    // The race page's tab is shown only on a station with its own decoders.
    pages->setTabVisible(PageGara, false);
    addAction(PAG_gara->ACT_gara);
    connect(pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == PageGara)
            PAG_gara->RefreshStandings();
    });
    row->addWidget(pages, 1);

    auto *right = new QWidget(central);
    right->setObjectName(QStringLiteral("LMDBackPanel2"));
    right->setFixedWidth(100);
    auto *side = new QVBoxLayout(right);
    side->setContentsMargins(2, 2, 2, 2);
    LAB_ora = new QLabel(right);
    LAB_ora->setObjectName(QStringLiteral("LAB_ora"));
    LAB_ora->setAlignment(Qt::AlignCenter);
    QFont clockFont = LAB_ora->font();
    clockFont.setPointSize(14);
    clockFont.setBold(true);
    LAB_ora->setFont(clockFont);
    side->addWidget(LAB_ora);
    BUT_cancella = new QPushButton(tr("Cancella"), right);
    BUT_cancella->setObjectName(QStringLiteral("BUT_cancella"));
    side->addWidget(BUT_cancella);
    for (int k = 1; k <= Points; ++k) {
        PAN_rx[size_t(k - 1)] = new ReceiverPanel(k, right);
        side->addWidget(PAN_rx[size_t(k - 1)]);
    }
    CHB_pagato = new QCheckBox(tr("Solo Iscritti"), right);
    CHB_pagato->setObjectName(QStringLiteral("CHB_pagato"));
    CHB_pagato->setToolTip(tr("Visualizza i tempi solo se confermati in gara"));
    CHB_pagato->setChecked(runtime.raceSettings().onlyRegistered);
    connect(CHB_pagato, &QCheckBox::toggled, this, [this](bool on) {
        RaceSettings s = runtime.raceSettings();
        s.onlyRegistered = on;
        runtime.SetRaceSettings(s);
    });
    side->addWidget(CHB_pagato);
    side->addStretch(1);
    BBT_setup = new QPushButton(tr("Configura"), right);
    BBT_setup->setObjectName(QStringLiteral("BBT_setup"));
    side->addWidget(BBT_setup);
    row->addWidget(right);
    setCentralWidget(central);

    const int widths[] = {100, 100, 250, 60, 60, 0};
    for (int i = 0; i < 6; ++i) {
        statusPanels[size_t(i)] = new QLabel(this);
        if (widths[i])
            statusPanels[size_t(i)]->setFixedWidth(widths[i]);
        statusBar()->addWidget(statusPanels[size_t(i)], widths[i] ? 0 : 1);
    }

    TimingCore &core = runtime.timing();
    connect(&core.freeLaps, &FreeLaps::transponderSeen, this,
            [this](int point, int transponder) { PAN_rx[size_t(point - 1)]->ShowTransponder(transponder); });
    connect(&core.freeLaps, &FreeLaps::lapRowWritten, this, [this](const LapRow &row) {
        lapTable->OnLapRowWritten(row);
        ShowLapCount();
    });
    // Boxes wait for the operator; shown from the message loop, never inside
    // a reader's hand-over, so laps go on arriving meanwhile.
    connect(&core.freeLaps, &FreeLaps::transponderMemoryFull, this, [this] {
        // One box at a time, not one more per passing.
        if (memoryFullShown)
            return;
        memoryFullShown = true;
        prompts.warning(this, tr("Memoria transponder piena!"));
        memoryFullShown = false;
    }, Qt::QueuedConnection);
    connect(&runtime, &StationRuntime::storeProblem, this, [this](const QString &why) {
        statusPanels[2]->setText(tr("Errore archivio: %1").arg(why));
        statusPanels[2]->setStyleSheet(QStringLiteral("color: rgb(200,0,0)"));
    });
    connect(&runtime, &StationRuntime::storeAvailabilityChanged, this, [this](bool available) {
        statusPanels[2]->setText(available ? QString() : tr("Archivio non raggiungibile: i giri non vengono salvati"));
        statusPanels[2]->setStyleSheet(available ? QString() : QStringLiteral("color: rgb(200,0,0)"));
    });
    connect(&runtime, &StationRuntime::decoderStatus, this, [this](const DecoderEvent &status) {
        if (status.point >= FinishLine && status.point <= Points)
            PAN_rx[size_t(status.point - 1)]->ShowStatus(status);
    });
    connect(&runtime.feed(), &TDataNet::netStatus, this, &TFormMain::OnNetStatus, Qt::QueuedConnection);
    MasterLink *master = runtime.masterLink();
    connect(master, &MasterLink::netStatus, this, &TFormMain::OnNetStatus, Qt::QueuedConnection);
    connect(master, &MasterLink::masterLap, this, [this] { OnMasterLap(1); }, Qt::QueuedConnection);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormMain::Timer1Timer);
    Timer1->start();
    Timer1Timer();
}

void TFormMain::FormCreate()
{
    startupFailed = false;
    const StationSettings &s = db.settings;
    if (!s.client) {
        pages->setTabVisible(PageGara, true);
        CreateDecoders();
    } else {
        for (ReceiverPanel *panel : PAN_rx)
            panel->hide();
        setWindowTitle(windowTitle() + QStringLiteral(" - Client"));
        // A client has no race of its own: it shares the master's tables.
        PAG_gara->ACT_gara->setEnabled(false);
    }
    if (s.client)
        statusPanels[4]->setText(QStringLiteral("Client"));
    else if (!db.serverName.isEmpty())
        statusPanels[4]->setText(db.serverName);
    PAG_gara->SetStateText(QStringLiteral("-"));
}

void TFormMain::CreateDecoders()
{
    for (const QString &problem : runtime.CreateDecoders())
        prompts.error(this, problem);
    for (int k = FinishLine; k <= Points; ++k) {
        ReceiverPanel *panel = PAN_rx[size_t(k - 1)];
        if (TDecoder *d = runtime.decoder(k)) {
            panel->addressLabel()->setText(d->GetPortText());
            panel->show();
        } else {
            panel->hide();
        }
    }
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shown) {
        shown = true;
        FormShow();
    }
}

void TFormMain::FormShow()
{
    try {
        pages->setCurrentIndex(PageTutti);
        UpdateColumnVisibility();
        ReloadLaps();
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "lap views could not be opened:" << e.what();
        startupFailed = true;
    }
    if (db.settings.pubblic != 0) {
        // A public display: nothing may be deleted or reconfigured here.
        BUT_cancella->setEnabled(false);
        BBT_setup->setEnabled(false);
    }
    PAG_gara->BUT_stampaGara->setToolTip(db.settings.stampanteGara);
    if (startupFailed || !runtime.Start()) {
        prompts.warning(this, tr("Verificare il percorso degli archivi"));
        CloseWithoutAsking();
        return;
    }
    BBT_setup->setToolTip(tr("Versione: %1  Build: %2").arg(db.versionText, db.buildText));
}

void TFormMain::UpdateColumnVisibility()
{
    const auto present = [this](int point) { return runtime.pointPresent(point); };
    const bool p3 = runtime.decoderType() == DecoderType::P3;
    QTableView *grid = grids[PageTutti];
    grid->setColumnHidden(LapTableModel::ColInterm1, !present(Split1));
    grid->setColumnHidden(LapTableModel::ColInterm2, !present(Split2));
    grid->setColumnHidden(LapTableModel::ColInterm3, !present(Split2));
    grid->setColumnHidden(LapTableModel::ColTemp, !p3);
    grid->setColumnHidden(LapTableModel::ColVolt, !p3);
    grid->setColumnHidden(LapTableModel::ColPit, !present(PitIn) && !present(PitOut));
}

void TFormMain::ReloadLaps()
{
    lapTable->Reload(db.laps.LapTableRows());
    ShowLapCount();
}

void TFormMain::ShowLapCount()
{
    statusPanels[0]->setText(QStringLiteral("Laps: %1").arg(lapTable->rowCount()));
}

void TFormMain::OnNetStatus(int wParam, int lParam)
{
    if (lParam == 1 || lParam == 2) {
        statusPanels[3]->setText(QStringLiteral("Nw: %1").arg(runtime.feed().ClientCount()));
    } else if (lParam == 3) {
        statusPanels[4]->setStyleSheet(wParam != 0 ? QStringLiteral("color: green") : QStringLiteral("color: red"));
    }
}

void TFormMain::OnMasterLap(int lParam)
{
    if (lParam != 1)
        return;
    const uint32_t now = clock.tick();
    if (uint32_t(now - lastMasterRefresh) <= MasterRefreshMs || pages->currentIndex() != PageTutti)
        return;
    try {
        ReloadLaps();
        grids[PageTutti]->scrollToTop();
        grids[PageTutti]->selectRow(0);
        lastMasterRefresh = now;
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "laps of the master not shown:" << e.what();
    }
}

void TFormMain::Timer1Timer()
{
    PAG_gara->ShowRaceClock();
    LAB_ora->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

bool TFormMain::FormCloseQuery() { return prompts.confirm(this, tr("Confermi l'uscita dal programma?")); }

void TFormMain::FormClose()
{
    runtime.Stop();
}

void TFormMain::CloseWithoutAsking()
{
    askBeforeClosing = false;
    close();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    if (askBeforeClosing && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // Queued: a failed start closes the window before the message loop runs,
    // and a quit asked for then would be forgotten, leaving a station with
    // no window running for ever.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}
