#include "app/RacePage.h"

#include "app/LapGridStyle.h"
#include "app/RacePagePenalty.h"
#include "dialogs/OperatorPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcMain)

namespace {
// A transponder's number fits; a kart with its transponder widens the column.
constexpr int TransponderColumnWidth = 72;
enum StandingsColumn { ColPos, ColTransp, ColCognome, ColNome, ColGiri, ColTotale, ColGiro, ColBest, ColCateg,
                       ColHits, ColStrength, ColBattery, ColPenalita, StandingsColumns };

// Colours the filled part of the bar. QColor(255, 128, 0), for example, goes into the style sheet
// as #ff8000.
QString BarStyle(const QColor &colour)
{
    return QStringLiteral("QProgressBar { text-align: center; } QProgressBar::chunk { background: %1; }")
        .arg(colour.name());
}
} // namespace

RacePage::RacePage(StationRuntime &runtime, OperatorPrompts &prompts, QWidget *parent)
    : QWidget(parent), runtime(runtime), db(runtime.store()), race(runtime.timing().race), prompts(prompts)
{
    BuildControls();
    // The button's hint names the race printer; the standings' cut marks
    // follow the minimum lap time.
    BUT_stampaGara->setToolTip(db.settings.stampanteGara);
    connect(&runtime, &StationRuntime::settingsApplied, this, [this] {
        BUT_stampaGara->setToolTip(db.settings.stampanteGara);
        RefreshStandings();
    });
    // A rebuild writes every racer's row: the page reads them once.
    auto *refresh = new QTimer(this);
    refresh->setSingleShot(true);
    refresh->setInterval(0);
    connect(refresh, &QTimer::timeout, this, [this] {
        ShowFlag();
        RefreshReview();
        if (isVisible())
            RefreshStandings();
    });
    connect(&race, &RaceMode::standingsChanged, refresh, qOverload<>(&QTimer::start));
    connect(&race, &RaceMode::penaltiesChanged, refresh, qOverload<>(&QTimer::start));
    // The reset may fail inside a reader's hand-over (autostart): the box
    // waits for the message loop.
    connect(&race, &RaceMode::resetFailed, this,
            [this] { this->prompts.error(this, tr("Errore nell'azzeramento della gara!")); }, Qt::QueuedConnection);
    connect(&runtime, &StationRuntime::passingHandled, this,
            [this](const Passing &, const PassingOutcome &outcome) { AfterPassing(outcome); });
    connect(&runtime, &StationRuntime::raceStateChanged, this, [this] {
        ACT_gara->setText(race.raceRunning ? tr("Stop") : tr("Start (F9)"));
        UpdateRaceState();
    });
}

void RacePage::BuildControls()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    auto *left = new QWidget(this);
    left->setFixedWidth(170);
    auto *column = new QVBoxLayout(left);
    auto *form = new QFormLayout;
    column->addLayout(form);

    EDI_tDurata = new QSpinBox(left);
    EDI_tDurata->setObjectName(QStringLiteral("EDI_tDurata"));
    EDI_tDurata->setRange(0, 5000);
    Bind(EDI_tDurata, [](RaceSettings &s) -> int & { return s.controls.minutes; });
    form->addRow(tr("durata Minuti"), EDI_tDurata);
    EDI_gDurata = new QSpinBox(left);
    EDI_gDurata->setObjectName(QStringLiteral("EDI_gDurata"));
    EDI_gDurata->setRange(0, 99999);
    Bind(EDI_gDurata, [](RaceSettings &s) -> int & { return s.controls.laps; });
    form->addRow(tr("durata Giri"), EDI_gDurata);
    EDI_chiusura = new QSpinBox(left);
    EDI_chiusura->setObjectName(QStringLiteral("EDI_chiusura"));
    EDI_chiusura->setRange(0, 900);
    Bind(EDI_chiusura, [](RaceSettings &s) -> int & { return s.closeAfterSeconds; });
    form->addRow(tr("Chiudi dopo"), EDI_chiusura);
    CBX_arrivo = new QComboBox(left);
    CBX_arrivo->setObjectName(QStringLiteral("CBX_arrivo"));
    CBX_arrivo->addItem(tr("Bandiera"), int(RaceFinish::Flag));
    CBX_arrivo->addItem(tr("Allo scadere"), int(RaceFinish::AtTime));
    CBX_arrivo->setToolTip(tr("Bandiera: raggiunti i minuti o i giri, ognuno finisce al passaggio successivo. "
                              "Allo scadere: finiti i minuti la gara e' chiusa per tutti."));
    CBX_arrivo->setCurrentIndex(CBX_arrivo->findData(int(runtime.raceSettings().controls.finish)));
    CBX_arrivo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(CBX_arrivo, &QComboBox::currentIndexChanged, this, [this] {
        RaceSettings s = this->runtime.raceSettings();
        s.controls.finish = RaceFinish(CBX_arrivo->currentData().toInt());
        this->runtime.SetRaceSettings(s);
    });
    column->addWidget(new QLabel(tr("Arrivo"), left));
    column->addWidget(CBX_arrivo);

    CHB_stampaAuto = new QCheckBox(tr("Stampa Auto"), left);
    CHB_stampaAuto->setObjectName(QStringLiteral("CHB_stampaAuto"));
    Bind(CHB_stampaAuto, [](RaceSettings &s) -> bool & { return s.printAuto; });
    CHB_anteprima = new QCheckBox(tr("Anteprima"), left);
    CHB_anteprima->setObjectName(QStringLiteral("CHB_anteprima"));
    Bind(CHB_anteprima, [](RaceSettings &s) -> bool & { return s.preview; });
    CHB_autostart = new QCheckBox(tr("Autostart"), left);
    CHB_autostart->setObjectName(QStringLiteral("CHB_autostart"));
    Bind(CHB_autostart, [](RaceSettings &s) -> bool & { return s.controls.autostart; });
    CHB_seGaraFinita = new QCheckBox(tr("Se gara finita"), left);
    CHB_seGaraFinita->setObjectName(QStringLiteral("CHB_seGaraFinita"));
    Bind(CHB_seGaraFinita, [](RaceSettings &s) -> bool & { return s.closeOnlyWhenEnding; });
    for (QCheckBox *box : {CHB_stampaAuto, CHB_anteprima, CHB_autostart, CHB_seGaraFinita})
        column->addWidget(box);

    ACT_gara = new QAction(tr("Start (F9)"), this);
    ACT_gara->setObjectName(QStringLiteral("ACT_gara"));
    ACT_gara->setShortcut(Qt::Key_F9);
    ACT_gara->setShortcutContext(Qt::ApplicationShortcut);
    connect(ACT_gara, &QAction::triggered, this, [this] { ACT_garaExecute(); });
    auto *button2 = new QPushButton(ACT_gara->text(), left);
    button2->setObjectName(QStringLiteral("Button2"));
    connect(button2, &QPushButton::clicked, ACT_gara, &QAction::trigger);
    connect(ACT_gara, &QAction::changed, button2, [this, button2] {
        button2->setText(ACT_gara->text());
        button2->setEnabled(ACT_gara->isEnabled());
    });
    column->addWidget(button2);
    BUT_stampaGara = new QPushButton(tr("Stampa"), left);
    BUT_stampaGara->setObjectName(QStringLiteral("BUT_stampaGara"));
    connect(BUT_stampaGara, &QPushButton::clicked, this,
            [this] { emit this->runtime.printRaceRequested(CHB_anteprima->isChecked()); });
    column->addWidget(BUT_stampaGara);
    BUT_penalita = new QPushButton(tr("Penalita'..."), left);
    BUT_penalita->setObjectName(QStringLiteral("BUT_penalita"));
    connect(BUT_penalita, &QPushButton::clicked, this, [this] { BUT_penalitaClick(); });
    column->addWidget(BUT_penalita);

    LAB_stato = new QProgressBar(left);
    LAB_stato->setObjectName(QStringLiteral("LAB_stato"));
    LAB_stato->setTextVisible(true);
    LAB_stato->setRange(0, 1);
    LAB_stato->setValue(0);
    SetStateText(QStringLiteral("00:00:00"));
    column->addWidget(LAB_stato);
    LAB_bandiera = new QLabel(left);
    LAB_bandiera->setObjectName(QStringLiteral("LAB_bandiera"));
    LAB_bandiera->setWordWrap(true);
    LAB_bandiera->setAlignment(Qt::AlignCenter);
    column->addWidget(LAB_bandiera);
    column->addStretch(1);
    row->addWidget(left);
    auto *right = new QVBoxLayout;
    row->addLayout(right, 1);

    standings = new QStandardItemModel(0, StandingsColumns, this);
    standings->setHorizontalHeaderLabels({tr("Pos."), tr("Transp."), tr("Cognome"), tr("Nome"), tr("Giri"),
                                          tr("T.Totale"), tr("T.Giro"), tr("Best"), tr("Categ."), tr("Hits"),
                                          tr("Strength"), tr("Battery"), tr("Penalita'")});
    XDBGrid6 = new QTableView(this);
    XDBGrid6->setObjectName(QStringLiteral("XDBGrid6"));
    XDBGrid6->setModel(standings);
    XDBGrid6->setSelectionBehavior(QAbstractItemView::SelectRows);
    XDBGrid6->setEditTriggers(QAbstractItemView::NoEditTriggers);
    XDBGrid6->verticalHeader()->hide();
    XDBGrid6->verticalHeader()->setDefaultSectionSize(24);
    XDBGrid6->setWordWrap(false);
    const int widths[StandingsColumns] = {40, TransponderColumnWidth, 130, 110, 44, 110, 104, 104, 70, 44, 66, 60, 120};
    for (int c = 0; c < StandingsColumns; ++c)
        XDBGrid6->setColumnWidth(c, widths[c]);
    // The penalties change the laps and the total: shown beside them.
    XDBGrid6->horizontalHeader()->moveSection(ColPenalita, ColTotale + 1);
    right->addWidget(XDBGrid6, 3);
    right->addWidget(BuildReview(), 1);
    ShowFlag();
}

QWidget *RacePage::BuildReview()
{
    auto *review = new QWidget(this);
    auto *row = new QHBoxLayout(review);
    row->setContentsMargins(0, 0, 0, 0);
    const auto table = [review](const QString &name, const QStringList &titles) {
        auto *t = new QTableWidget(0, int(titles.size()), review);
        t->setObjectName(name);
        t->setHorizontalHeaderLabels(titles);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->verticalHeader()->hide();
        t->verticalHeader()->setDefaultSectionSize(22);
        t->horizontalHeader()->setStretchLastSection(true);
        return t;
    };
    auto *penalties = new QGroupBox(tr("Penalita'"), review);
    auto *pColumn = new QVBoxLayout(penalties);
    XDBGridPenalita = table(QStringLiteral("XDBGridPenalita"), {tr("Ora"), tr("Concorrente"), tr("Penalita'"), tr("Motivo")});
    XDBGridPenalita->setColumnWidth(0, 64);
    XDBGridPenalita->setColumnWidth(1, 90);
    XDBGridPenalita->setColumnWidth(2, 100);
    pColumn->addWidget(XDBGridPenalita);
    BUT_togliPenalita = new QPushButton(tr("Togli penalita'"), penalties);
    BUT_togliPenalita->setObjectName(QStringLiteral("BUT_togliPenalita"));
    connect(BUT_togliPenalita, &QPushButton::clicked, this, [this] { BUT_togliPenalitaClick(); });
    pColumn->addWidget(BUT_togliPenalita, 0, Qt::AlignRight);
    row->addWidget(penalties, 1);

    auto *checks = new QGroupBox(tr("Giri da verificare"), review);
    auto *cColumn = new QVBoxLayout(checks);
    XDBGridVerifica = table(QStringLiteral("XDBGridVerifica"), {tr("Concorrente"), tr("Giro"), tr("Tempo"), tr("Perche'")});
    XDBGridVerifica->setColumnWidth(0, 90);
    XDBGridVerifica->setColumnWidth(1, 40);
    XDBGridVerifica->setColumnWidth(2, 84);
    cColumn->addWidget(XDBGridVerifica);
    row->addWidget(checks, 1);
    RefreshReview();
    return review;
}

QString RacePage::RacerText(int32_t racer) const
{
    // A kart's key is minus its number (Runner::Key).
    return racer < 0 ? tr("Kart %1").arg(-racer) : tr("Transp. %1").arg(racer);
}

int32_t RacePage::SelectedRacer() const
{
    const QModelIndex at = XDBGrid6->currentIndex();
    return at.isValid() ? standings->index(at.row(), ColPos).data(Qt::UserRole).toInt() : 0;
}

void RacePage::BUT_penalitaClick()
{
    const int32_t racer = SelectedRacer();
    if (racer == 0) {
        prompts.warning(this, tr("Nessun concorrente selezionato!"));
        return;
    }
    const int at = XDBGrid6->currentIndex().row();
    const QString who = QStringLiteral("%1  %2 %3")
                            .arg(RacerText(racer), standings->index(at, ColCognome).data().toString(),
                                 standings->index(at, ColNome).data().toString())
                            .trimmed();
    RacePenaltyDialog dialog(who, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        race.AddPenalty(racer, dialog.Kind(), dialog.Value(), dialog.Reason());
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "penalty not given:" << e.what();
        prompts.error(this, tr("La penalita' non e' stata registrata!") + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
}

void RacePage::BUT_togliPenalitaClick()
{
    const int at = XDBGridPenalita->currentRow();
    if (at < 0)
        return;
    const QString key = XDBGridPenalita->item(at, 0)->data(Qt::UserRole).toString();
    try {
        race.RemovePenalty(key);
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "penalty not taken back:" << e.what();
        prompts.error(this, tr("La penalita' non e' stata tolta!") + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
}

void RacePage::RefreshReview()
{
    using namespace LapGridStyle;
    const auto fill = [](QTableWidget *t, int r, const QStringList &texts) {
        for (int c = 0; c < texts.size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(texts[c]));
    };
    const QList<RacePenalty> &penalties = race.Penalties();
    XDBGridPenalita->setRowCount(int(penalties.size()));
    for (int r = 0; r < penalties.size(); ++r) {
        const RacePenalty &p = penalties[r];
        fill(XDBGridPenalita, r,
             {p.data.time().toString(QStringLiteral("hh:mm:ss")), RacerText(p.racer), RaceMode::PenaltyText(p),
              p.reason});
        XDBGridPenalita->item(r, 0)->setData(Qt::UserRole, p.key);
        if (p.removed) {
            // Taken back: still listed, struck through.
            for (int c = 0; c < XDBGridPenalita->columnCount(); ++c) {
                QFont f = XDBGridPenalita->item(r, c)->font();
                f.setStrikeOut(true);
                XDBGridPenalita->item(r, c)->setFont(f);
                XDBGridPenalita->item(r, c)->setForeground(Qt::gray);
            }
        }
    }
    const QList<LapCheck> &checks = race.LapChecks();
    XDBGridVerifica->setRowCount(int(checks.size()));
    for (int r = 0; r < checks.size(); ++r) {
        const LapCheck &c = checks[r];
        fill(XDBGridVerifica, r,
             {RacerText(c.racer), QString::number(c.nGiro), LapTimeText(c.lapMs, false, 0, 0),
              c.why == LapCheck::UnderMinimum ? tr("sotto il minimo, non contato") : tr("sopra il massimo, non e' best")});
        XDBGridVerifica->item(r, 2)->setFont(LapTimeFont());
        XDBGridVerifica->item(r, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void RacePage::ShowFlag()
{
    const int racers = int(runtime.timing().state.raceTable.size());
    QString text;
    QString style;
    switch (race.RaceState()) {
    case RaceMode::State::Running:
        text = tr("Bandiera: non ancora");
        break;
    case RaceMode::State::Ending:
        text = tr("Bandiera a scacchi: arrivati %1 di %2").arg(race.FinishedRacers()).arg(racers);
        style = QStringLiteral("QLabel { background: black; color: white; font-weight: bold; padding: 3px; }");
        break;
    case RaceMode::State::Stopped:
        if (racers > 0 || race.resultsKept)
            text = tr("Risultati finali");
        style = QStringLiteral("QLabel { font-weight: bold; padding: 3px; }");
        break;
    }
    LAB_bandiera->setText(text);
    LAB_bandiera->setStyleSheet(style);
}

// The field function returns a reference into whichever settings it is given, so one function
// serves both to read the value and to write it. The value is filled in before the connection is
// made, so that doing so writes nothing back.
void RacePage::Bind(QSpinBox *spin, const std::function<int &(RaceSettings &)> &field)
{
    RaceSettings now = runtime.raceSettings();
    spin->setValue(field(now));
    connect(spin, &QSpinBox::valueChanged, this, [this, field](int value) {
        // A fresh copy is taken at each change; one kept from construction would put the other
        // fields back to their old values.
        RaceSettings s = runtime.raceSettings();
        field(s) = value;
        runtime.SetRaceSettings(s);
    });
}

void RacePage::Bind(QCheckBox *box, const std::function<bool &(RaceSettings &)> &field)
{
    RaceSettings now = runtime.raceSettings();
    box->setChecked(field(now));
    // toggled is also emitted when code changes the box, so a later setChecked is stored just like
    // a click.
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        RaceSettings s = runtime.raceSettings();
        field(s) = on;
        runtime.SetRaceSettings(s);
    });
}

void RacePage::AfterPassing(const PassingOutcome &out)
{
    // A start or an end has been shown already (raceStateChanged).
    if (out.clockStarted) {
        const int laps = EDI_gDurata->value();
        // The bar's full length is fixed when the clock starts, and laps come before minutes: 20
        // laps give 20, while 0 laps and 10 minutes give 600 seconds. With both at 0 it is 1,
        // because Qt shows a bar with the range 0 to 0 as a busy indicator.
        LAB_stato->setRange(0, std::max(1, laps != 0 ? laps : EDI_tDurata->value() * 60));
        LAB_stato->setValue(0);
    }
    if (out.raceActivity)
        UpdateRaceState();
}

void RacePage::ACT_garaExecute()
{
    // One action serves for both commands, so the race's own flag decides which is meant, not the
    // text on the button.
    if (race.raceRunning) {
        if (prompts.confirm(this, tr("Confermi lo stop della gara in corso?")))
            runtime.StopRace(false);
        // Drawn again whichever way the question was answered, as the race may have moved on while
        // the box was open.
        UpdateRaceState();
        return;
    }
    if (!runtime.StartRace())
        prompts.warning(this, tr("Nessun decoder sulla linea d'arrivo: la gara non puo' partire."));
}

void RacePage::UpdateRaceState()
{
    ShowFlag();
    switch (race.RaceState()) {
    case RaceMode::State::Stopped:
        SetStateText(tr("FINE!"));
        LAB_stato->setValue(0);
        LAB_stato->setStyleSheet(BarStyle(Qt::black));
        break;
    case RaceMode::State::Ending:
        SetStateText(tr("In Stop"));
        LAB_stato->setStyleSheet(BarStyle(QColor(255, 128, 0)));
        break;
    case RaceMode::State::Running:
        LAB_stato->setStyleSheet(BarStyle(Qt::green));
        break;
    }
}

void RacePage::ShowRaceClock()
{
    // Leaves the last state text standing once the race is over.
    if (!race.raceRunning)
        return;
    const uint32_t elapsed = race.ElapsedMs();
    // QTime holds less than a day, so the clock starts again at 24 hours: 90061000 ms leaves
    // 3661000 and shows 01:01:01.
    SetStateText(QTime::fromMSecsSinceStartOfDay(int(elapsed % 86400000u)).toString(QStringLiteral("hh:mm:ss")));
    // Laps come before minutes, as in AfterPassing. The value is held to the maximum because
    // QProgressBar ignores one beyond it: after 605 seconds of a 10-minute race the bar is set to
    // 600. With neither limit only the time moves.
    if (EDI_gDurata->value() > 0)
        LAB_stato->setValue(std::min(race.leaderLaps, LAB_stato->maximum()));
    else if (EDI_tDurata->value() > 0)
        LAB_stato->setValue(std::min(int(elapsed / 1000), LAB_stato->maximum()));
}

void RacePage::LockForPublic()
{
    ACT_gara->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{EDI_tDurata, EDI_gDurata, EDI_chiusura, CHB_stampaAuto,
                                                       CHB_anteprima, CHB_autostart, CHB_seGaraFinita})
        w->setEnabled(false);
}

// The text replaces the bar's percentage format, so Qt would substitute %p, %v or %m if they
// appeared in it.
void RacePage::SetStateText(const QString &text) { LAB_stato->setFormat(text); }

void RacePage::RefreshStandings()
{
    // The race's one ranking, as printed: most laps, then the least total
    // time; the best lap is a column, not an order.
    db.queries.Ask(
        this,
        [](StoreReader &r) {
            QList<RaceRow> rows = r.races.RaceRows(RaceOrder::ByLaps);
            return std::pair{rows, r.drivers.BlacklistRows()};
        },
        [this](const std::pair<QList<RaceRow>, QList<int32_t>> &standings) {
            db.drivers.SetBlacklist(standings.second);
            ShowStandings(standings.first);
        },
        [this](const QString &why) {
            qCWarning(lcMain) << "race standings not shown:" << why;
            ShowStandings({});
        });
}

void RacePage::ShowStandings(const QList<RaceRow> &rows)
{
    using namespace LapGridStyle;
    const QSet<int32_t> &disabled = db.drivers.Blacklist();
    const int tMinimo = db.settings.tMinimo;
    const int tMassimo = db.settings.tMassimo;
    standings->setRowCount(0);
    for (const RaceRow &r : rows) {
        const bool off = disabled.contains(r.transp);
        // A kart keeps one standing whichever transponder it carries.
        const QString racer = db.settings.numeriKart && r.kart > 0
                                  ? tr("Kart %1 (%2)").arg(r.kart).arg(r.transp)
                                  : QString::number(r.transp);
        const QStringList texts{QString::number(standings->rowCount() + 1), racer, r.cognome,
                                r.nome, r.nGiro < 1 ? QString() : QString::number(r.nGiro),
                                LapTimeText(r.tTotale, off, 0, 0), LapTimeText(r.tempo, off, tMinimo, tMassimo),
                                LapTimeText(r.best, off, tMinimo, tMassimo), r.categ, CountText(r.hits),
                                CountText(r.strength), BatteryText(r.battlow),
                                race.PenaltyText(Runner{r.transp, r.kart}.Key())};
        const Weakness weak = WeaknessOf(r.battlow, r.hits, r.strength);
        const int offending = weak == Weakness::Battery ? ColBattery
                              : weak == Weakness::Hits  ? ColHits
                              : weak == Weakness::Strength ? ColStrength
                                                           : -1;
        QList<QStandardItem *> items;
        for (int c = 0; c < StandingsColumns; ++c) {
            auto *item = new QStandardItem(texts[c]);
            const bool time = c == ColTotale || c == ColGiro || c == ColBest;
            QFont font = c == ColTransp ? TransponderFont() : time ? LapTimeFont() : NameFont();
            if (c == offending)
                font.setBold(true);
            item->setFont(font);
            if (offending >= 0)
                item->setBackground(c == offending ? PAN_err : PAN_warning);
            // A disqualified racer stays listed, last and greyed.
            if (r.squalificato)
                item->setForeground(Qt::gray);
            if (c == ColPenalita)
                item->setForeground(QColor(176, 0, 32));
            if (c != ColCognome && c != ColNome && c != ColCateg && c != ColPenalita)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        items[ColPos]->setData(Runner{r.transp, r.kart}.Key(), Qt::UserRole);
        standings->appendRow(items);
    }
    // "Kart 7 (44)" is wider than a transponder's number: shown whole.
    if (db.settings.numeriKart) {
        XDBGrid6->resizeColumnToContents(ColTransp);
        XDBGrid6->setColumnWidth(ColTransp, std::max(TransponderColumnWidth, XDBGrid6->columnWidth(ColTransp)));
    }
}
