#include "app/Main.h"

#include "app/CsvExport.h"
#include "app/LapMenus.h"
#include "app/LapPages.h"
#include "app/LapTableModel.h"
#include "app/RacePage.h"
#include "app/SchedulePage.h"
#include "app/ReceiverPanel.h"
#include "app/Stampa.h"
#include "dialogs/Imposta.h"
#include "dialogs/KartMap.h"
#include "dialogs/OperatorPrompts.h"
#include "feed/DataNetwork.h"
#include "feed/MasterLink.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

// RacePage.cpp declares this same category and logs to it, so the definition has to stay outside
// the unnamed namespace.
Q_LOGGING_CATEGORY(lcMain, "kestrino.main")

namespace {
constexpr int PageTutti = LapPages::PageTutti;
constexpr int PageGara = LapPages::PageGara;
constexpr int PageProgramma = PageGara + 1;
} // namespace

TFormMain::TFormMain(StationRuntime &runtime, OperatorPrompts &prompts, const StationClock &clock, QWidget *parent)
    : QMainWindow(parent), runtime(runtime), db(runtime.store()), prompts(prompts), clock(clock),
      formState(db.folders.config)
{
    setObjectName(QStringLiteral("FormMain"));
    BuildWindow();
    if (!restoreGeometry(formState.Geometry())) {
        // The first start fills the screen; from then on the window keeps
        // the size and place the operator gave it.
        if (const QScreen *s = screen())
            setGeometry(s->availableGeometry());
        setWindowState(Qt::WindowMaximized);
    }
    // The print form answers the runtime's print requests from now on.
    FormStampa = new TFormStampa(runtime, prompts, nullptr, this);
    // The day's schedule, beside the race page: it prints its results.
    PAG_programma = new SchedulePage(runtime, prompts, *FormStampa, pages);
    PAG_programma->setObjectName(QStringLiteral("PAG_programma"));
    pages->addTab(PAG_programma, tr("Programma"));
    pages->setTabVisible(PageProgramma, false);
    FormCreate();
}

TFormMain::~TFormMain()
{
    // The child widgets are deleted later, by the base class, so the grids whose layout is saved
    // still exist here. After an ordinary close this is the second call of FormClose, so whatever
    // is added there must bear being run twice.
    FormClose();
}

void TFormMain::BuildWindow()
{
    setWindowTitle(QApplication::applicationDisplayName());
    setMinimumSize(690, 585);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);

    pages = new QTabWidget(central);
    pages->setObjectName(QStringLiteral("LMDPageControl2"));
    const int widths[] = {100, 100, 250, 60, 60};
    for (int i = 0; i < 5; ++i) {
        statusPanels[size_t(i)] = new QLabel(this);
        statusPanels[size_t(i)]->setFixedWidth(widths[i]);
        statusBar()->addWidget(statusPanels[size_t(i)]);
    }
    lapPages_ = new LapPages(runtime, pages, statusPanels[1], statusPanels[2]);
    statusBar()->addWidget(lapPages_->progressBar(), 1);
    PAG_gara = new RacePage(runtime, prompts, pages);
    PAG_gara->setObjectName(QStringLiteral("PAG_gara"));
    LapPages::LockFirstColumn(PAG_gara->XDBGrid6);
    pages->addTab(PAG_gara, tr("Gara"));
    // The race page's tab is shown only on a station with its own decoders.
    pages->setTabVisible(PageGara, false);
    addAction(PAG_gara->ACT_gara);
    connect(pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == PageGara)
            PAG_gara->RefreshStandings();
    });
    // F5 on the race page reads the race table again, as it reads the laps.
    connect(lapPages_->refreshAction(), &QAction::triggered, this, [this] {
        if (pages->currentIndex() == PageGara)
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
    // Print and search follow what the page allows.
    QAction *ACT_stampa = lapPages_->printAction();
    Button3 = new QPushButton(ACT_stampa->text(), right);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setEnabled(ACT_stampa->isEnabled());
    connect(ACT_stampa, &QAction::changed, Button3, [this, ACT_stampa] { Button3->setEnabled(ACT_stampa->isEnabled()); });
    connect(Button3, &QPushButton::clicked, ACT_stampa, &QAction::trigger);
    connect(ACT_stampa, &QAction::triggered, this, &TFormMain::ACT_stampaExecute);
    addAction(ACT_stampa);
    side->addWidget(Button3);
    BUT_cancella = new QPushButton(tr("Cancella"), right);
    BUT_cancella->setObjectName(QStringLiteral("BUT_cancella"));
    side->addWidget(BUT_cancella);
    BBT_cerca = new QPushButton(tr("Cerca"), right);
    BBT_cerca->setObjectName(QStringLiteral("BBT_cerca"));
    lapPages_->SetSearchButton(BBT_cerca);
    side->addWidget(BBT_cerca);
    lapMenus_ = new LapMenus(runtime, *lapPages_, PAG_gara->XDBGrid6, prompts, this);
    connect(BBT_cerca, &QPushButton::clicked, lapMenus_, &LapMenus::BBT_cercaClick);
    connect(BUT_cancella, &QPushButton::clicked, lapMenus_, &LapMenus::BUT_cancellaClick);
    for (int k = 1; k <= Points; ++k) {
        PAN_rx[size_t(k - 1)] = new ReceiverPanel(k, runtime, prompts, right);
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
    FormImposta = new TFormImposta(runtime, prompts, {}, this);
    AddCsvExport(menuBar(), runtime, prompts, this);
    // Kart numbers and transponder swaps, at hand during a session.
    QMenu *karts = menuBar()->addMenu(tr("&Kart"));
    ACT_kart = karts->addAction(tr("Kart e transponder..."));
    ACT_kart->setObjectName(QStringLiteral("ACT_kart"));
    ACT_kart->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    addAction(ACT_kart);
    connect(ACT_kart, &QAction::triggered, this, [this] {
        KartMapDialog dialog(runtime, prompts, this);
        dialog.exec();
    });
    // The designer of the settings dialog's pop-up edits the template of
    // the folder being set up.
    connect(FormImposta, &TFormImposta::designReportRequested, this,
            [this](ReportKind kind, const QString &folder) { FormStampa->DesignReport(kind, folder); });
    connect(BBT_setup, &QPushButton::clicked, this, &TFormMain::BBT_setupClick);

    TimingCore &core = runtime.timing();
    connect(&core.freeLaps, &FreeLaps::transponderSeen, this,
            [this](int point, int transponder) { PAN_rx[size_t(point - 1)]->ShowTransponder(transponder); });
    connect(&core.freeLaps, &FreeLaps::lapRowWritten, lapPages_, &LapPages::OnLapRowWritten);
    connect(&core.freeLaps, &FreeLaps::lapRowTaken, lapPages_, &LapPages::OnLapRowTaken);
    connect(lapPages_, &LapPages::lapCountChanged, this,
            [this](int laps) { statusPanels[0]->setText(tr("Laps: %1").arg(laps)); });
    // The store's trouble has a panel of its own at the right, shown only
    // while there is some, so the selection's panel keeps its text.
    storeState = new QLabel(this);
    storeState->setObjectName(QStringLiteral("LAB_archivio"));
    storeState->setStyleSheet(QStringLiteral("color: rgb(200,0,0)"));
    storeState->hide();
    statusBar()->addPermanentWidget(storeState);
    feedState = new QLabel(this);
    feedState->setObjectName(QStringLiteral("LAB_feed"));
    feedState->setStyleSheet(QStringLiteral("color: rgb(200,0,0)"));
    feedState->hide();
    statusBar()->addPermanentWidget(feedState);
    const auto showStoreState = [this](const QString &text) {
        storeState->setText(text);
        storeState->setVisible(!text.isEmpty());
    };
    connect(&runtime, &StationRuntime::storeProblem, this,
            [this, showStoreState](const QString &why) { showStoreState(tr("Errore archivio: %1").arg(why)); });
    // While the server is away the spool keeps the laps; the panel counts
    // them until the server has them all.
    const auto showServerState = [this, showStoreState] {
        const bool available = runtime.store().StoreAvailable();
        const int kept = runtime.passingsKept();
        if (available && !runtime.storeAnswering())
            showStoreState(tr("Archivio non risponde: i giri attendono di essere salvati"));
        else if (kept > 0)
            showStoreState(available ? tr("Archivio di nuovo raggiungibile: %1 giri tenuti in locale da trasferire").arg(kept)
                                     : tr("Archivio non raggiungibile: %1 giri tenuti in locale").arg(kept));
        else if (!available)
            showStoreState(runtime.store().journal.HasSpool()
                               ? tr("Archivio non raggiungibile: i giri vengono tenuti in locale")
                               : tr("Archivio non raggiungibile: i giri non vengono salvati"));
        else
            showStoreState({});
    };
    connect(&runtime, &StationRuntime::storeAvailabilityChanged, this, showServerState);
    connect(&runtime, &StationRuntime::passingsKeptChanged, this, showServerState);
    connect(&runtime, &StationRuntime::storeAnsweringChanged, this, showServerState);
    showServerState();
    connect(&runtime, &StationRuntime::decoderStatus, this, [this](const Status &status) {
        if (status.point >= FinishLine && status.point <= Points)
            PAN_rx[size_t(status.point - 1)]->ShowDecoderStatus(status);
    });
    connect(&runtime.feed(), &TDataNet::netStatus, this, &TFormMain::OnNetStatus, Qt::QueuedConnection);
    // Without its feed the scoreboards go dark: the operator must see why.
    connect(&runtime.feed(), &TDataNet::listenFailed, this, [this](const QString &at, const QString &why) {
        feedState->setText(at.isEmpty() ? tr("Feed giri spento: addrFeed non è un indirizzo")
                                        : tr("Feed giri spento: %1 non disponibile (%2)").arg(at, why));
        feedState->show();
    });
    MasterLink *master = runtime.masterLink();
    connect(master, &MasterLink::netStatus, this, &TFormMain::OnNetStatus, Qt::QueuedConnection);
    connect(master, &MasterLink::masterLap, this, [this] { OnMasterLap(1); }, Qt::QueuedConnection);
    masterRefresh = new QTimer(this);
    masterRefresh->setSingleShot(true);
    connect(masterRefresh, &QTimer::timeout, this, &TFormMain::ShowMasterLaps);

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
        pages->setTabVisible(PageProgramma, true);
        CreateDecoders();
    } else {
        for (ReceiverPanel *panel : PAN_rx)
            panel->hide();
        setWindowTitle(windowTitle() + tr(" - Client"));
        // A client has no race of its own: it shares the master's tables.
        PAG_gara->ACT_gara->setEnabled(false);
    }
    if (s.client)
        statusPanels[4]->setText(tr("Client"));
    else if (!db.serverName.isEmpty())
        statusPanels[4]->setText(db.serverName);
    PAG_gara->SetStateText(QStringLiteral("-"));
}

void TFormMain::CreateDecoders()
{
    ShowDecoders(runtime.CreateDecoders());
}

void TFormMain::ShowDecoders(const QStringList &problems)
{
    // The problems are reported before the panels are touched, so while a box is open the panels
    // still show the previous state.
    for (const QString &problem : problems)
        prompts.error(this, problem);
    for (int k = FinishLine; k <= Points; ++k) {
        ReceiverPanel *panel = PAN_rx[size_t(k - 1)];
        TDecoder *d = runtime.decoder(k);
        // A point without a decoder keeps its old port text, which is not seen because its panel
        // is hidden below. The other hidden panels have been given their port by the time they
        // appear.
        if (d)
            panel->ShowPort(d->GetPortText());
        // The finish line's panel shows its port at once; the others appear
        // with their decoder's first status.
        panel->setVisible(d && k == FinishLine);
    }
}

// --- the settings dialog and the receiver panels ------------------------------

void TFormMain::BBT_setupClick()
{
    FormImposta->EDI_prnGara->setEnabled(pages->isTabVisible(PageGara));
    // A client stops here even after OK: it created no decoders, and its panels are hidden.
    if (FormImposta->exec() != QDialog::Accepted || db.settings.client)
        return;
    // Every run starts again: the next laps are numbered from 1.
    ResetReceiverPanels();
    // The panels are reset first, because this call then gives them their new ports and
    // visibility. The laps are loaded again last, when decoders and columns are settled.
    ShowDecoders(runtime.ReconfigureDecoders());
    lapPages_->UpdateColumnVisibility();
    ReloadLaps();
}

void TFormMain::ResetReceiverPanels()
{
    for (ReceiverPanel *panel : PAN_rx)
        panel->Reset();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown, but the station must start
    // once. The flag is set before FormShow because that may close the window at once, and
    // FormClose reads the flag to decide whether there is a layout to save.
    if (!shown) {
        shown = true;
        FormShow();
    }
}

void TFormMain::FormShow()
{
    try {
        pages->setCurrentIndex(PageTutti);
        lapPages_->RestoreLayouts(formState, {PAG_gara->XDBGrid6});
        lapPages_->UpdateColumnVisibility();
        ReloadLaps();
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "lap views could not be opened:" << e.what();
        startupFailed = true;
    }
    if (db.settings.pubblic != 0)
        LockForPublic();
    if (startupFailed || !runtime.Start()) {
        // The operator can mend the setting that broke the start; it takes
        // effect at the next start.
        prompts.warning(this, tr("Verificare il percorso degli archivi"));
        FormImposta->exec();
        CloseWithoutAsking();
        return;
    }
    BBT_setup->setToolTip(tr("Versione: %1  Build: %2").arg(db.versionText, db.buildText));
}

void TFormMain::LockForPublic()
{
    // A public display shows and prints: nothing is deleted, disabled,
    // named, reconfigured or raced from it.
    for (QWidget *w : std::initializer_list<QWidget *>{BUT_cancella, BBT_setup, CHB_pagato})
        w->setEnabled(false);
    ACT_kart->setEnabled(false);
    lapMenus_->LockForPublic();
    PAG_gara->LockForPublic();
    for (ReceiverPanel *panel : PAN_rx)
        panel->LockForPublic();
}

void TFormMain::ReloadLaps() { lapPages_->ReloadAllLaps(); }

void TFormMain::ACT_stampaExecute()
{
    switch (pages->currentIndex()) {
    case LapPages::PageMigliori:
        FormStampa->ShowDialog(TFormStampa::BestLaps, 0, lapPages_->bestDay());
        break;
    case LapPages::PageOggi: FormStampa->PrintToday(); break;
    case PageGara: break; // the race prints from its own page
    case PageProgramma: break; // and the sessions from theirs
    default: FormStampa->ShowDialog(TFormStampa::DriverLaps, lapPages_->selectedLapIdx()); break;
    }
}

void TFormMain::OnNetStatus(int wParam, int lParam)
{
    // The number is read from the feed now and not taken from wParam, since a queued status may be
    // older than the present count.
    if (lParam == 1 || lParam == 2) {
        statusPanels[3]->setText(tr("Nw: %1").arg(runtime.feed().ClientCount()));
    } else if (lParam == 3) {
        statusPanels[4]->setStyleSheet(wParam != 0 ? QStringLiteral("color: green") : QStringLiteral("color: red"));
    }
}

void TFormMain::OnMasterLap(int lParam)
{
    if (lParam != 1)
        return;
    const uint32_t since = clock.tick() - lastMasterRefresh;
    if (since > MasterRefreshMs) {
        ShowMasterLaps();
    } else if (!masterRefresh->isActive()) {
        // Too soon after the last refresh: one more follows once the wait is
        // over, so the last laps of a session show too.
        masterRefresh->start(int(MasterRefreshMs + 1 - since));
    }
}

void TFormMain::ShowMasterLaps()
{
    masterRefresh->stop();
    // Another page shows them when "Tutti" is entered again.
    if (pages->currentIndex() != PageTutti)
        return;
    ReloadLaps();
    lastMasterRefresh = clock.tick();
    lapPages_->AfterReads([this] {
        lapPages_->grid(PageTutti)->scrollToTop();
        lapPages_->grid(PageTutti)->selectRow(0);
        const LapTableModel *shown = lapModel();
        qCInfo(lcMain) << "laps of the master shown, the newest is row" << (shown->rowCount() ? shown->RowAt(0).idx : 0);
    });
}

void TFormMain::Timer1Timer()
{
    PAG_gara->ShowRaceClock();
    if (PAG_programma)
        PAG_programma->ShowClock();
    LAB_ora->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

bool TFormMain::FormCloseQuery() { return prompts.confirm(this, tr("Confermi l'uscita dal programma?")); }

void TFormMain::FormClose()
{
    // The grid layouts are restored in FormShow. A window that was never shown still has the
    // default ones, and saving those would overwrite what the operator had arranged.
    if (shown) {
        formState.SetGeometry(saveGeometry());
        lapPages_->SaveLayouts(formState, {PAG_gara->XDBGrid6});
    }
    runtime.Stop();
}

void TFormMain::CloseWithoutAsking()
{
    // close() runs closeEvent before it returns, so the flag has to be cleared first.
    askBeforeClosing = false;
    close();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // An ignored event leaves the window open and the runtime working, because FormClose has not
    // been reached yet.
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

QTableView *TFormMain::lapGrid() const { return lapPages_->grid(PageTutti); }

LapTableModel *TFormMain::lapModel() const { return lapPages_->model(PageTutti); }
