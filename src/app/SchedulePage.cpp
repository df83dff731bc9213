#include "app/SchedulePage.h"

#include "app/Stampa.h"
#include "core/LapTimeText.h"
#include "dialogs/OperatorPrompts.h"
#include "print/ReportData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace {
enum ScheduleColumn { ColNome, ColTipo, ColDurata, ColPartecipanti, ColAvvio, ColGriglia, ColStato, ScheduleColumns };
enum ResultColumn { ColPos, ColTransp, ColPilota, ColGiri, ColBest, ColTotale, ResultColumns };

QString Clock(int64_t ms)
{
    return QTime::fromMSecsSinceStartOfDay(int(std::clamp<int64_t>(ms, 0, 86399999))).toString(QStringLiteral("hh:mm:ss"));
}

QTableWidget *Grid(const QStringList &headers, QWidget *parent)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}
} // namespace

QString SessionStateText(SessionState state)
{
    switch (state) {
    case SessionState::Pending:
        return SchedulePage::tr("da fare");
    case SessionState::Waiting:
        return SchedulePage::tr("in attesa");
    case SessionState::Running:
        return SchedulePage::tr("in corso");
    case SessionState::Ending:
        return SchedulePage::tr("bandiera a scacchi");
    case SessionState::Done:
        return SchedulePage::tr("finita");
    case SessionState::Skipped:
        return SchedulePage::tr("saltata");
    }
    return {};
}

SchedulePage::SchedulePage(StationRuntime &runtime, OperatorPrompts &prompts, TFormStampa &print, QWidget *parent)
    : QWidget(parent), runtime(runtime), runner(runtime.schedule()), prompts(prompts), print(print)
{
    BuildControls();
    connect(&runner, &ScheduleRunner::scheduleChanged, this, &SchedulePage::Refresh);
    connect(&runner, &ScheduleRunner::sessionEnded, this, [this] { ShowResults(); });
    // A refusal may come inside a passing's hand-over: the box waits for
    // the message loop.
    connect(&runner, &ScheduleRunner::problem, this, [this](const QString &why) { this->prompts.warning(this, why); },
            Qt::QueuedConnection);
    Refresh();
}

void SchedulePage::BuildControls()
{
    auto *column = new QVBoxLayout(this);
    LAB_sessione = new QLabel(this);
    LAB_sessione->setObjectName(QStringLiteral("LAB_sessione"));
    QFont big = LAB_sessione->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    LAB_sessione->setFont(big);
    LAB_sessione->setWordWrap(true);
    column->addWidget(LAB_sessione);

    const auto button = [this](QHBoxLayout *row, const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        return b;
    };
    auto *commands = new QHBoxLayout;
    BUT_avviaProssima = button(commands, "BUT_avviaProssima", tr("Avvia la prossima"));
    BUT_avvia = button(commands, "BUT_avvia", tr("Avvia"));
    BUT_ferma = button(commands, "BUT_ferma", tr("Ferma"));
    BUT_salta = button(commands, "BUT_salta", tr("Salta"));
    BUT_riapri = button(commands, "BUT_riapri", tr("Riapri"));
    BUT_griglia = button(commands, "BUT_griglia", tr("Griglia"));
    BUT_stampa = button(commands, "BUT_stampa", tr("Stampa risultati"));
    commands->addStretch(1);
    column->addLayout(commands);

    auto *middle = new QHBoxLayout;
    GRD_programma = Grid({tr("Sessione"), tr("Tipo"), tr("Durata"), tr("Partecipanti"), tr("Avvio"), tr("Griglia"),
                          tr("Stato")},
                         this);
    GRD_programma->setObjectName(QStringLiteral("GRD_programma"));
    middle->addWidget(GRD_programma, 1);

    // The fields of the chosen session, beside the list.
    auto *fields = new QWidget(this);
    fields->setMaximumWidth(380);
    auto *editor = new QFormLayout(fields);
    editor->setContentsMargins(0, 0, 0, 0);
    EDI_nome = new QLineEdit(this);
    EDI_nome->setObjectName(QStringLiteral("EDI_nome"));
    EDI_nome->setMaxLength(40);
    editor->addRow(tr("Nome"), EDI_nome);
    CBX_tipo = new QComboBox(this);
    CBX_tipo->setObjectName(QStringLiteral("CBX_tipo"));
    for (SessionKind k : {SessionKind::Practice, SessionKind::Qualifying, SessionKind::Race})
        CBX_tipo->addItem(SessionKindText(k), int(k));
    editor->addRow(tr("Tipo"), CBX_tipo);
    const auto spin = [this](const char *name, int low, int high, int value) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(low, high);
        s->setValue(value);
        return s;
    };
    EDI_minuti = spin("EDI_minuti", 0, 5000, 10);
    editor->addRow(tr("Minuti"), EDI_minuti);
    EDI_giri = spin("EDI_giri", 0, 99999, 0);
    editor->addRow(tr("Giri"), EDI_giri);
    EDI_partecipanti = new QLineEdit(this);
    EDI_partecipanti->setObjectName(QStringLiteral("EDI_partecipanti"));
    EDI_partecipanti->setPlaceholderText(tr("tutti"));
    EDI_partecipanti->setToolTip(tr("I transponder che partecipano, separati da virgole; vuoto: tutti"));
    editor->addRow(tr("Partecipanti"), EDI_partecipanti);
    CHB_avvioAuto = new QCheckBox(tr("Parte da sola dopo la precedente"), this);
    CHB_avvioAuto->setObjectName(QStringLiteral("CHB_avvioAuto"));
    editor->addRow(QString(), CHB_avvioAuto);
    EDI_pausa = spin("EDI_pausa", 0, 3600, 120);
    editor->addRow(tr("Pausa (s)"), EDI_pausa);
    CBX_griglia = new QComboBox(this);
    CBX_griglia->setObjectName(QStringLiteral("CBX_griglia"));
    editor->addRow(tr("Griglia dalla qualifica"), CBX_griglia);
    EDI_inverti = spin("EDI_inverti", -1, 999, 0);
    EDI_inverti->setSpecialValueText(tr("tutti"));
    EDI_inverti->setToolTip(tr("Quanti dei più veloci partono in ordine inverso (0: nessuno)"));
    editor->addRow(tr("Inverti i primi"), EDI_inverti);
    auto *edits = new QHBoxLayout;
    BUT_aggiungi = button(edits, "BUT_aggiungi", tr("Aggiungi"));
    BUT_applica = button(edits, "BUT_applica", tr("Applica"));
    BUT_rimuovi = button(edits, "BUT_rimuovi", tr("Rimuovi"));
    BUT_su = button(edits, "BUT_su", tr("Su"));
    BUT_giu = button(edits, "BUT_giu", tr("Giù"));
    editor->addRow(edits);
    middle->addWidget(fields, 0, Qt::AlignTop);
    column->addLayout(middle, 2);

    GRD_risultati = Grid({tr("Pos."), tr("Transp."), tr("Pilota"), tr("Giri"), tr("Giro migliore"), tr("Tempo totale")},
                         this);
    GRD_risultati->setObjectName(QStringLiteral("GRD_risultati"));
    column->addWidget(GRD_risultati, 1);

    connect(GRD_programma, &QTableWidget::itemSelectionChanged, this, &SchedulePage::ShowSelected);
    connect(BUT_aggiungi, &QPushButton::clicked, this, &SchedulePage::BUT_aggiungiClick);
    connect(BUT_applica, &QPushButton::clicked, this, &SchedulePage::BUT_applicaClick);
    connect(BUT_rimuovi, &QPushButton::clicked, this, &SchedulePage::BUT_rimuoviClick);
    connect(BUT_su, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(BUT_giu, &QPushButton::clicked, this, [this] { Move(+1); });
    connect(BUT_avviaProssima, &QPushButton::clicked, this, [this] { runner.StartNext(); });
    connect(BUT_avvia, &QPushButton::clicked, this, [this] { runner.StartSession(selectedIndex()); });
    connect(BUT_ferma, &QPushButton::clicked, this, [this] {
        const int active = runner.schedule().ActiveIndex();
        if (active >= 0 && prompts.confirm(this, tr("Confermi la fine della sessione %1?")
                                                     .arg(runner.schedule().sessions[active].name)))
            runner.StopSession(active);
        else if (active < 0)
            runner.StopSession(selectedIndex()); // a countdown called off
    });
    connect(BUT_salta, &QPushButton::clicked, this, [this] { runner.SkipSession(selectedIndex()); });
    connect(BUT_riapri, &QPushButton::clicked, this, [this] {
        const int at = selectedIndex();
        if (at >= 0 && prompts.confirm(this, tr("I risultati della sessione %1 saranno cancellati. Confermi?")
                                                 .arg(runner.schedule().sessions[at].name)))
            runner.ReopenSession(at);
    });
    connect(BUT_griglia, &QPushButton::clicked, this, [this] { runner.BuildRaceGrid(selectedIndex()); });
    connect(BUT_stampa, &QPushButton::clicked, this, [this] {
        const int at = selectedIndex();
        if (at >= 0)
            print.PrintSession(runner.schedule().sessions[at].idx);
    });
}

int SchedulePage::selectedIndex() const
{
    const QList<QTableWidgetItem *> items = GRD_programma->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

void SchedulePage::Select(int index)
{
    if (index >= 0 && index < GRD_programma->rowCount())
        GRD_programma->selectRow(index);
}

QString SchedulePage::StateText(const ScheduledSession &s) const
{
    QString text = SessionStateText(s.state);
    if (s.state == SessionState::Done && s.ended.isValid())
        text += s.ended.toString(QStringLiteral(" hh:mm"));
    return text;
}

void SchedulePage::Refresh()
{
    const Schedule &day = runner.schedule();
    const int keep = selectedIndex();
    const QSignalBlocker quiet(GRD_programma);
    GRD_programma->setRowCount(int(day.sessions.size()));
    const int current = day.CurrentIndex();
    for (int k = 0; k < day.sessions.size(); ++k) {
        const ScheduledSession &s = day.sessions[k];
        QString length;
        if (s.minutes > 0)
            length = tr("%1 min").arg(s.minutes);
        if (s.laps > 0)
            length += (length.isEmpty() ? QString() : QStringLiteral(" / ")) + tr("%n giri", nullptr, s.laps);
        QString grid;
        if (s.kind == SessionKind::Race && s.gridFrom != 0) {
            const int from = day.IndexOf(s.gridFrom);
            grid = from >= 0 ? day.sessions[from].name : QString();
            if (s.reversedTop != 0)
                grid += s.reversedTop < 0 ? tr(", inversa") : tr(", primi %1 invertiti").arg(s.reversedTop);
        }
        const QStringList cells = {s.name,
                                   SessionKindText(s.kind),
                                   length,
                                   s.entrants.isEmpty() ? tr("tutti") : TransponderListText(s.entrants),
                                   s.startsItself ? tr("dopo %1 s").arg(s.pauseSeconds) : tr("a mano"),
                                   grid,
                                   StateText(s)};
        for (int c = 0; c < ScheduleColumns; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (k == current) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            if (s.Active())
                item->setBackground(s.state == SessionState::Ending ? QColor(255, 200, 120) : QColor(170, 230, 170));
            GRD_programma->setItem(k, c, item);
        }
    }
    GRD_programma->resizeColumnsToContents();
    // The qualifying sessions a race's grid may come from.
    const int32_t chosen = CBX_griglia->currentData().toInt();
    CBX_griglia->clear();
    CBX_griglia->addItem(tr("nessuna"), 0);
    for (const ScheduledSession &s : day.sessions)
        if (s.kind == SessionKind::Qualifying)
            CBX_griglia->addItem(s.name, s.idx);
    CBX_griglia->setCurrentIndex(std::max(0, CBX_griglia->findData(chosen)));
    if (keep >= 0 && keep < GRD_programma->rowCount())
        GRD_programma->selectRow(keep);
    ShowClock();
    ShowSelected();
}

void SchedulePage::ShowClock()
{
    const SessionStatus now = runner.Current();
    if (!now.any) {
        LAB_sessione->setText(tr("Nessuna sessione in programma"));
        return;
    }
    QString text = QStringLiteral("%1 · %2 · %3").arg(now.name, SessionKindText(now.kind), SessionStateText(now.state));
    if (now.state == SessionState::Running || now.state == SessionState::Ending) {
        if (now.remainingMs >= 0)
            text += QStringLiteral(" · ") + tr("mancano %1").arg(Clock(now.remainingMs));
        else
            text += QStringLiteral(" · ") + Clock(now.elapsedMs);
        if (now.laps > 0)
            text += QStringLiteral(" · ") + tr("giro %1 di %2").arg(now.leaderLaps).arg(now.laps);
    } else if (now.state == SessionState::Waiting) {
        text += QStringLiteral(" · ") + tr("parte fra %1").arg(Clock(now.pauseLeftMs));
    }
    if (!now.nextName.isEmpty())
        text += QStringLiteral(" · ") + tr("poi: %1").arg(now.nextName);
    LAB_sessione->setText(text);
}

void SchedulePage::ShowSelected()
{
    const int at = selectedIndex();
    const Schedule &day = runner.schedule();
    const bool any = at >= 0;
    BUT_applica->setEnabled(any);
    BUT_rimuovi->setEnabled(any);
    BUT_su->setEnabled(at > 0);
    BUT_giu->setEnabled(any && at + 1 < day.sessions.size());
    BUT_avviaProssima->setEnabled(day.ActiveIndex() < 0 && day.NextIndex() >= 0);
    if (!any) {
        for (QPushButton *b : {BUT_avvia, BUT_ferma, BUT_salta, BUT_riapri, BUT_griglia, BUT_stampa})
            b->setEnabled(false);
        BUT_ferma->setEnabled(day.ActiveIndex() >= 0);
        GRD_risultati->setRowCount(0);
        return;
    }
    const ScheduledSession &s = day.sessions[at];
    const bool open = s.state == SessionState::Pending || s.state == SessionState::Waiting;
    BUT_avvia->setEnabled(open && day.ActiveIndex() < 0);
    BUT_ferma->setEnabled(day.ActiveIndex() >= 0 || s.state == SessionState::Waiting);
    BUT_salta->setEnabled(open);
    BUT_riapri->setEnabled(s.state == SessionState::Done || s.state == SessionState::Skipped);
    BUT_griglia->setEnabled(s.kind == SessionKind::Race && s.gridFrom != 0 && open);
    BUT_stampa->setEnabled(s.state == SessionState::Done);
    EDI_nome->setText(s.name);
    CBX_tipo->setCurrentIndex(CBX_tipo->findData(int(s.kind)));
    EDI_minuti->setValue(s.minutes);
    EDI_giri->setValue(s.laps);
    EDI_partecipanti->setText(TransponderListText(s.entrants));
    CHB_avvioAuto->setChecked(s.startsItself);
    EDI_pausa->setValue(s.pauseSeconds);
    CBX_griglia->setCurrentIndex(std::max(0, CBX_griglia->findData(s.gridFrom)));
    EDI_inverti->setValue(s.reversedTop);
    ShowResults();
}

void SchedulePage::ShowResults()
{
    const int at = selectedIndex();
    GRD_risultati->setRowCount(0);
    if (at < 0)
        return;
    const ScheduledSession &s = runner.schedule().sessions[at];
    QList<SessionResult> results;
    if (s.state == SessionState::Done)
        results = runner.Results(s.idx);
    else if (s.Active() && s.kind != SessionKind::Race)
        results = runner.Current().standings;
    else if (s.kind == SessionKind::Race && !s.grid.isEmpty())
        for (int32_t number : s.grid) { // the grid, before the race, named from the list in memory
            const TDataB &db = runtime.store();
            const DriverInfo driver = db.drivers.NamesOpen() ? db.drivers.LookupDriver(number) : DriverInfo{};
            SessionResult place;
            place.pos = int32_t(results.size()) + 1;
            place.transp = number;
            place.cognome = driver.cognome;
            place.nome = driver.nome;
            results.append(place);
        }
    GRD_risultati->setRowCount(int(results.size()));
    for (int k = 0; k < results.size(); ++k) {
        const SessionResult &r = results[k];
        const QStringList cells = {QString::number(r.pos),
                                   QString::number(r.transp),
                                   (r.cognome + QLatin1Char(' ') + r.nome).trimmed(),
                                   QString::number(r.laps),
                                   r.best ? FormatLapTime(false, false, *r.best) : QString(),
                                   r.total ? FormatLapTime(false, false, *r.total) : QString()};
        for (int c = 0; c < ResultColumns; ++c)
            GRD_risultati->setItem(k, c, new QTableWidgetItem(cells[c]));
    }
    GRD_risultati->resizeColumnsToContents();
}

ScheduledSession SchedulePage::Edited() const
{
    ScheduledSession s;
    if (const int at = selectedIndex(); at >= 0)
        s = runner.schedule().sessions[at];
    s.name = EDI_nome->text().trimmed();
    s.kind = SessionKind(CBX_tipo->currentData().toInt());
    s.minutes = EDI_minuti->value();
    s.laps = EDI_giri->value();
    s.entrants = ParseTransponderList(EDI_partecipanti->text());
    s.startsItself = CHB_avvioAuto->isChecked();
    s.pauseSeconds = EDI_pausa->value();
    s.gridFrom = s.kind == SessionKind::Race ? CBX_griglia->currentData().toInt() : 0;
    s.reversedTop = EDI_inverti->value();
    return s;
}

void SchedulePage::Save(const QList<ScheduledSession> &sessions, int select)
{
    if (runner.SetSessions(sessions))
        Select(select);
}

void SchedulePage::BUT_aggiungiClick()
{
    bool ok = false;
    ParseTransponderList(EDI_partecipanti->text(), &ok);
    if (!ok) {
        prompts.warning(this, tr("Partecipanti: solo numeri di transponder, separati da virgole."));
        return;
    }
    ScheduledSession s = Edited();
    s.idx = 0;
    s.grid.clear();
    if (s.name.isEmpty())
        s.name = tr("Sessione %1").arg(runner.schedule().sessions.size() + 1);
    QList<ScheduledSession> list = runner.schedule().sessions;
    const int at = selectedIndex() < 0 ? int(list.size()) : selectedIndex() + 1;
    list.insert(at, s);
    Save(list, at);
}

void SchedulePage::BUT_applicaClick()
{
    const int at = selectedIndex();
    if (at < 0)
        return;
    bool ok = false;
    ParseTransponderList(EDI_partecipanti->text(), &ok);
    if (!ok) {
        prompts.warning(this, tr("Partecipanti: solo numeri di transponder, separati da virgole."));
        return;
    }
    QList<ScheduledSession> list = runner.schedule().sessions;
    list[at] = Edited();
    if (list[at].name.isEmpty())
        list[at].name = runner.schedule().sessions[at].name;
    Save(list, at);
}

void SchedulePage::BUT_rimuoviClick()
{
    const int at = selectedIndex();
    if (at < 0)
        return;
    QList<ScheduledSession> list = runner.schedule().sessions;
    if (!prompts.confirm(this, tr("Togliere la sessione %1 e i suoi risultati?").arg(list[at].name)))
        return;
    list.removeAt(at);
    Save(list, std::min<int>(at, int(list.size()) - 1));
}

void SchedulePage::Move(int by)
{
    const int at = selectedIndex();
    QList<ScheduledSession> list = runner.schedule().sessions;
    if (at < 0 || at + by < 0 || at + by >= list.size())
        return;
    list.swapItemsAt(at, at + by);
    Save(list, at + by);
}
