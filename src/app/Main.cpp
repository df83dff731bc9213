#include "app/Main.h"

#include "app/OperatorPrompts.h"
#include "app/ReceiverPanel.h"
#include "decoders/ComPorts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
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

TFormMain::TFormMain(std::function<MainSettings()> readSettings, OperatorPrompts &prompts, QWidget *parent)
    : QMainWindow(parent), readSettings(std::move(readSettings)), prompts(prompts)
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
                    {"PAG_blackList", QT_TR_NOOP("Disabilitati")}, {"PAG_gara", QT_TR_NOOP("Gara")}};
    for (int i = 0; i < 6; ++i) {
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
    // The race page's tab is shown only on a station with its own decoders.
    pages->setTabVisible(PageGara, false);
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
    LAB_stato = new QLabel(QStringLiteral("-"), right);
    LAB_stato->setObjectName(QStringLiteral("LAB_stato"));
    LAB_stato->setAlignment(Qt::AlignCenter);
    side->addWidget(LAB_stato);
    raceProgress = new QProgressBar(right);
    raceProgress->setTextVisible(false);
    raceProgress->setMaximumHeight(8);
    side->addWidget(raceProgress);
    BUT_cancella = new QPushButton(tr("Cancella"), right);
    BUT_cancella->setObjectName(QStringLiteral("BUT_cancella"));
    side->addWidget(BUT_cancella);
    for (int k = 1; k <= Points; ++k) {
        PAN_rx[size_t(k - 1)] = new ReceiverPanel(k, right);
        side->addWidget(PAN_rx[size_t(k - 1)]);
    }
    side->addStretch(1);
    BBT_setup = new QPushButton(tr("Configura"), right);
    BBT_setup->setObjectName(QStringLiteral("BBT_setup"));
    side->addWidget(BBT_setup);
    row->addWidget(right);
    setCentralWidget(central);

    ACT_gara = new QAction(tr("Start (F9)"), this);
    ACT_gara->setObjectName(QStringLiteral("ACT_gara"));
    ACT_gara->setShortcut(Qt::Key_F9);
    addAction(ACT_gara);

    const int widths[] = {100, 100, 250, 60, 60, 0};
    for (int i = 0; i < 6; ++i) {
        statusPanels[size_t(i)] = new QLabel(this);
        if (widths[i])
            statusPanels[size_t(i)]->setFixedWidth(widths[i]);
        statusBar()->addWidget(statusPanels[size_t(i)], widths[i] ? 0 : 1);
    }

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormMain::Timer1Timer);
    Timer1->start();
    Timer1Timer();
}

void TFormMain::FormCreate()
{
    startupFailed = false;
    settings = readSettings();
    if (!settings.client) {
        pages->setTabVisible(PageGara, true);
        CreateDecoders();
    } else {
        for (ReceiverPanel *panel : PAN_rx)
            panel->hide();
        setWindowTitle(windowTitle() + QStringLiteral(" - Client"));
        statusPanels[4]->setText(QStringLiteral("Client"));
    }
    LAB_stato->setText(QStringLiteral("-"));
}

void TFormMain::CreateDecoders()
{
    settings = readSettings();
    for (auto &d : decoders)
        d.reset();
    rowCreating = 1;
    for (int k = 1; k <= Points; ++k) {
        const QString text = settings.porta[size_t(k - 1)].trimmed();
        const int com = ComNumberFromSetting(text);
        // "0" is how an unused point is stored.
        if (com == 0 && (text.isEmpty() || text == QLatin1String("0")))
            continue;
        try {
            auto d = std::make_unique<TDecoder>(this, text, com, settings.tipoTransp, k,
                                                settings.dname[size_t(k - 1)], settings.x2User,
                                                settings.x2Password);
            const QString openError = d->OpenError();
            decoders[size_t(k - 1)] = std::move(d);
            if (k == 2)
                rowCreating = 2; // a split-1 point exists
            if (!openError.isEmpty())
                prompts.error(this, openError);
        } catch (const std::exception &e) {
            prompts.error(this, tr("Porta transponder %1").arg(k) + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        }
    }
    for (int k = 1; k <= Points; ++k) {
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
    try {
        pages->setCurrentIndex(PageTutti);
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "lap views could not be opened:" << e.what();
        startupFailed = true;
    }
    if (settings.pubblic != 0) {
        // A public display: nothing may be deleted or reconfigured here.
        BUT_cancella->setEnabled(false);
        BBT_setup->setEnabled(false);
    }
    if (startupFailed) {
        prompts.warning(this, tr("Verificare il percorso degli archivi"));
        CloseWithoutAsking();
        return;
    }
    if (!settings.client)
        for (auto &d : decoders)
            if (d)
                d->StartSession();
    BBT_setup->setToolTip(tr("Versione: %1  Build: %2")
                              .arg(QApplication::applicationVersion(), QStringLiteral(__DATE__ " " __TIME__)));
}

void TFormMain::OnDecoderMessage(int kind, const void *record)
{
    // One bad event never stops the message loop: the reader's send returns
    // normally whatever happens here.
    try {
        if (kind == PassingEvent) {
            const auto &passing = *static_cast<const DecoderEvent *>(record);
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

QString TFormMain::clockText() const { return LAB_ora->text(); }

void TFormMain::Timer1Timer() { LAB_ora->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); }

bool TFormMain::FormCloseQuery() { return prompts.confirm(this, tr("Confermi l'uscita dal programma?")); }

void TFormMain::FormClose()
{
    if (settings.client)
        return;
    for (auto &d : decoders)
        d.reset(); // stops its reader thread, with a bound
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
    QApplication::quit();
}
