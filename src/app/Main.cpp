#include "app/Main.h"

#include "app/LapTableModel.h"
#include "app/OperatorPrompts.h"
#include "app/RacePage.h"
#include "app/ReceiverPanel.h"
#include "decoders/ComPorts.h"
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

TFormMain::TFormMain(TDataB &db, TDataNet &net, OperatorPrompts &prompts, const StationClock &clock, QWidget *parent)
    : QMainWindow(parent), db(db), net(net), prompts(prompts), clock(clock), formState(db.folders.config),
      core(db, net, clock)
{
    setObjectName(QStringLiteral("FormMain"));
    BuildWindow();
    FormCreate();
}

TFormMain::~TFormMain()
{
    // Readers stop before the window they deliver to goes away.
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

    PAG_gara = new RacePage(db, core.race, prompts, formState, [this] { return decoder(1); }, pages);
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
    CHB_pagato->setChecked(formState.Value(CHB_pagato->objectName(), false).toBool());
    core.freeLaps.onlyRegistered = CHB_pagato->isChecked();
    connect(CHB_pagato, &QCheckBox::toggled, this, [this](bool on) {
        core.freeLaps.onlyRegistered = on;
        formState.SetValue(CHB_pagato->objectName(), on);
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

    connect(&core.freeLaps, &FreeLaps::transponderSeen, this,
            [this](int point, int transponder) { PAN_rx[size_t(point - 1)]->ShowTransponder(transponder); });
    connect(&core.freeLaps, &FreeLaps::lapRowWritten, this, [this](const LapRow &row) {
        lapTable->OnLapRowWritten(row);
        ShowLapCount();
    });
    connect(&core.freeLaps, &FreeLaps::transponderMemoryFull, this, [this] {
        // The box waits for the operator while passings go on arriving; one
        // box at a time, not one more per passing.
        if (memoryFullShown)
            return;
        memoryFullShown = true;
        prompts.warning(this, tr("Memoria transponder piena!"));
        memoryFullShown = false;
    });
    connect(&net, &TDataNet::netStatus, this, &TFormMain::OnNetStatus, Qt::QueuedConnection);
    master = new MasterLink(this);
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
        // Client stations read what this station times with.
        db.WriteStationValue(QStringLiteral("typeD"), QString::number(s.tipoTransp));
        for (int k = 1; k <= Points; ++k)
            db.WriteStationValue(QStringLiteral("ser%1").arg(k - 1), decoder(k) ? QStringLiteral("1") : QStringLiteral("0"));
    } else {
        for (ReceiverPanel *panel : PAN_rx)
            panel->hide();
        for (int k = 1; k <= Points; ++k)
            masterPorts[size_t(k - 1)] = db.ReadStationValue(QStringLiteral("ser%1").arg(k - 1), QStringLiteral("0")) != QLatin1String("0");
        bool number = false;
        masterDecoderType = db.ReadStationValue(QStringLiteral("typeD"), QStringLiteral("0")).toInt(&number);
        if (!number)
            masterDecoderType = 3;
        setWindowTitle(windowTitle() + QStringLiteral(" - Client"));
        // A client has no race of its own: it shares the master's tables.
        PAG_gara->ACT_gara->setEnabled(false);
    }
    if (s.client)
        statusPanels[4]->setText(QStringLiteral("Client"));
    else if (!db.serverName.isEmpty())
        statusPanels[4]->setText(db.serverName);
    master->ConnectMaster(s.client, s.addrMaster);
    PAG_gara->SetStateText(QStringLiteral("-"));
}

void TFormMain::CreateDecoders()
{
    const StationSettings &s = db.settings;
    for (auto &d : decoders)
        d.reset();
    db.rowCreatingPort = 1;
    for (int k = 1; k <= Points; ++k) {
        const QString text = s.porta[size_t(k - 1)].trimmed();
        const int com = ComNumberFromSetting(text);
        // "0" is how an unused point is stored.
        if (com == 0 && (text.isEmpty() || text == QLatin1String("0")))
            continue;
        try {
            auto d = std::make_unique<TDecoder>(this, text, com, s.tipoTransp, k, s.dname[size_t(k - 1)], s.x2User,
                                                s.x2Password);
            const QString openError = d->OpenError();
            decoders[size_t(k - 1)] = std::move(d);
            if (k == 2)
                db.rowCreatingPort = 2; // a split-1 point exists
            if (!openError.isEmpty())
                prompts.error(this, openError);
        } catch (const std::exception &e) {
            prompts.error(this, tr("Porta transponder %1").arg(k) + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        }
    }
    for (int k = 1; k <= Points; ++k) {
        core.freeLaps.pointConfigured[size_t(k - 1)] = decoder(k) != nullptr;
        ReceiverPanel *panel = PAN_rx[size_t(k - 1)];
        if (TDecoder *d = decoder(k)) {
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
    db.highlightBestTime = 0;
    try {
        pages->setCurrentIndex(PageTutti);
        UpdateColumnVisibility();
        ReloadLaps();
        db.RefreshLapCounts(-1);
        core.race.ResetRace();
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
    if (startupFailed) {
        prompts.warning(this, tr("Verificare il percorso degli archivi"));
        CloseWithoutAsking();
        return;
    }
    if (!db.settings.client) {
        for (auto &d : decoders)
            if (d)
                d->StartSession();
        net.SetNotifyWindow(this);
        net.SetListening(true);
    }
    BBT_setup->setToolTip(tr("Versione: %1  Build: %2").arg(db.versionText, db.buildText));
}

void TFormMain::UpdateColumnVisibility()
{
    const auto present = [this](int point) { return decoder(point) || masterPorts[size_t(point - 1)]; };
    const bool p3 = db.settings.tipoTransp == 4 || masterDecoderType == 4;
    QTableView *grid = grids[PageTutti];
    grid->setColumnHidden(LapTableModel::ColInterm1, !present(2));
    grid->setColumnHidden(LapTableModel::ColInterm2, !present(3));
    grid->setColumnHidden(LapTableModel::ColInterm3, !present(3));
    grid->setColumnHidden(LapTableModel::ColTemp, !p3);
    grid->setColumnHidden(LapTableModel::ColVolt, !p3);
    grid->setColumnHidden(LapTableModel::ColPit, !present(4) && !present(5));
}

void TFormMain::ReloadLaps()
{
    lapTable->Reload(db.LapTableRows());
    ShowLapCount();
}

void TFormMain::ShowLapCount()
{
    statusPanels[0]->setText(QStringLiteral("Laps: %1").arg(lapTable->rowCount()));
}

void TFormMain::OnDecoderMessage(int kind, const void *record)
{
    // One bad event never stops the message loop: the reader's send returns
    // normally whatever happens here.
    try {
        if (kind == PassingEvent) {
            const auto &passing = *static_cast<const DecoderEvent *>(record);
            PAG_gara->AfterPassing(core.OnPassing(passing, PAG_gara->Controls()));
            emit passingReceived(passing);
        } else if (kind == StatusEvent) {
            const auto &status = *static_cast<const DecoderEvent *>(record);
            if (status.point >= 1 && status.point <= Points)
                PAN_rx[size_t(status.point - 1)]->ShowStatus(status);
        }
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "decoder event" << kind << "dropped:" << e.what();
    } catch (...) {
        qCWarning(lcMain) << "decoder event" << kind << "dropped";
    }
}

void TFormMain::OnNetStatus(int wParam, int lParam)
{
    if (lParam == 1 || lParam == 2) {
        statusPanels[3]->setText(QStringLiteral("Nw: %1").arg(net.ClientCount()));
    } else if (lParam == 3) {
        statusPanels[4]->setStyleSheet(wParam != 0 ? QStringLiteral("color: green") : QStringLiteral("color: red"));
    }
}

void TFormMain::OnMasterLap(int lParam)
{
    if (lParam != 1)
        return;
    const uint32_t now = clock.tick();
    if (uint32_t(now - uint32_t(db.lastMasterRefresh)) <= MasterRefreshMs || pages->currentIndex() != PageTutti)
        return;
    try {
        ReloadLaps();
        grids[PageTutti]->scrollToTop();
        grids[PageTutti]->selectRow(0);
        db.lastMasterRefresh = now;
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
    if (db.settings.client)
        return;
    net.SetListening(false);
    for (auto &d : decoders)
        d.reset(); // stops its reader thread, with a bound
    // A reader stopped while it waited for the window has left its last
    // event queued here: a passing the decoder reported. Take it now, before
    // the message loop ends for good.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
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
