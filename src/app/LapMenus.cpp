#include "app/LapMenus.h"

#include "app/LapPages.h"
#include "app/LapTableModel.h"
#include "core/LapTimeText.h"
#include "dialogs/CorrectionsDialog.h"
#include "dialogs/FormCancella.h"
#include "dialogs/OperatorPrompts.h"
#include "station/StationRuntime.h"

#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QTableView>

Q_DECLARE_LOGGING_CATEGORY(lcMain)

LapMenus::LapMenus(StationRuntime &runtime, LapPages &pages, QTableView *raceGrid, OperatorPrompts &prompts,
                   QWidget *window)
    : QObject(window), runtime(runtime), pages(pages), raceGrid(raceGrid), prompts(prompts), window(window)
{
    LMDPopupMenu1 = new QMenu(window);
    LMDPopupMenu1->setObjectName(QStringLiteral("LMDPopupMenu1"));
    LMDPopupMenu1->addAction(tr("Disabilita"), this, &LapMenus::Disabilita1Click)->setObjectName(QStringLiteral("Disabilita1"));
    LMDPopupMenu1->addAction(tr("Abilita"), this, &LapMenus::Abilita1Click)->setObjectName(QStringLiteral("Abilita1"));
    LMDPopupMenu1->addAction(tr("Cancella Giri"), this, &LapMenus::CancellaGiri1Click)->setObjectName(QStringLiteral("CancellaGiri1"));
    LMDPopupMenu1->addSeparator();
    ACT_nome = LMDPopupMenu1->addAction(tr("Inserimento Nome"), this, &LapMenus::ACT_nome1Execute);
    ACT_nome->setObjectName(QStringLiteral("ACT_nome"));
    ACT_pitIn = LMDPopupMenu1->addAction(tr("Inserimento Pit IN"), this, [this] { ACT_pitInExecute(1); });
    ACT_pitIn->setObjectName(QStringLiteral("ACT_pitIn"));
    ACT_pitOut = LMDPopupMenu1->addAction(tr("Inserimento Pit OUT"), this, [this] { ACT_pitInExecute(2); });
    ACT_pitOut->setObjectName(QStringLiteral("ACT_pitOut"));
    ACT_cancellaPit = LMDPopupMenu1->addAction(tr("Cancellazione Pit"), this, &LapMenus::ACT_cancellaPitExecute);
    ACT_cancellaPit->setObjectName(QStringLiteral("ACT_cancellaPit"));
    LMDPopupMenu1->addSeparator();
    ACT_dividi = LMDPopupMenu1->addAction(tr("Dividi giro..."), this, &LapMenus::ACT_dividiExecute);
    ACT_dividi->setObjectName(QStringLiteral("ACT_dividi"));
    ACT_unisci = LMDPopupMenu1->addAction(tr("Unisci al giro seguente"), this, &LapMenus::ACT_unisciExecute);
    ACT_unisci->setObjectName(QStringLiteral("ACT_unisci"));
    ACT_sposta = LMDPopupMenu1->addAction(tr("Sposta passaggio..."), this, &LapMenus::ACT_spostaExecute);
    ACT_sposta->setObjectName(QStringLiteral("ACT_sposta"));
    ACT_correzioni = LMDPopupMenu1->addAction(tr("Correzioni..."), this, &LapMenus::ACT_correzioniExecute);
    ACT_correzioni->setObjectName(QStringLiteral("ACT_correzioni"));
    connect(&runtime.corrections(), &LapCorrections::lapsCorrected, this, [this] { Refresh(); });
    connect(&runtime.corrections(), &LapCorrections::correctionRefused, this, &LapMenus::Corrected);

    LMDPopupMenu2 = new QMenu(window);
    LMDPopupMenu2->setObjectName(QStringLiteral("LMDPopupMenu2"));
    LMDPopupMenu2->addAction(tr("Riabilita"), this, &LapMenus::Riabilita1Click)->setObjectName(QStringLiteral("Riabilita1"));
    LMDPopupMenu2->addAction(tr("Riabilita Tutti"), this, &LapMenus::RiabilitaTutti1Click)->setObjectName(QStringLiteral("RiabilitaTutti1"));

    LMDPopupMenu3 = new QMenu(window);
    LMDPopupMenu3->setObjectName(QStringLiteral("LMDPopupMenu3"));
    LMDPopupMenu3->addAction(tr("Inserimento Nome"), this, [this] {
        const QModelIndex current = this->raceGrid->currentIndex();
        if (current.isValid())
            EditDriverName(current.sibling(current.row(), 1).data().toInt());
    })->setObjectName(QStringLiteral("MenuItem5"));

    for (int page = LapPages::PageTutti; page < LapPages::LapGrids; ++page) {
        QTableView *grid = pages.grid(page);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &at) {
            BeforePopup();
            if (this->pages.selectedTransponder() > 0)
                LMDPopupMenu1->popup(grid->viewport()->mapToGlobal(at));
        });
    }
    QTableView *disabled = pages.grid(LapPages::PageBlackList);
    disabled->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(disabled, &QWidget::customContextMenuRequested, this,
            [this, disabled](const QPoint &at) { LMDPopupMenu2->popup(disabled->viewport()->mapToGlobal(at)); });
    raceGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(raceGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { LMDPopupMenu3->popup(this->raceGrid->viewport()->mapToGlobal(at)); });
}

QString LapMenus::Who() const
{
    // The two names go in through one arg call, so a percent sign and digit inside a surname is
    // not taken for a placeholder.
    return QStringLiteral("%1 (%2 %3)").arg(pages.selectedTransponder()).arg(pages.selectedSurname(), pages.selectedName());
}

std::optional<LapRow> LapMenus::CurrentRow() const
{
    for (int page = LapPages::PageTutti; page < LapPages::LapGrids; ++page)
        if (pages.grid(page)->isVisible() && pages.grid(page)->currentIndex().isValid())
            return pages.model(page)->RowAt(pages.grid(page)->currentIndex().row());
    return std::nullopt;
}

int LapMenus::CurrentPitKind() const
{
    const std::optional<LapRow> row = CurrentRow();
    return row ? row->tipo : 0;
}

void LapMenus::LockForPublic()
{
    locked = true;
    for (QMenu *menu : {LMDPopupMenu1, LMDPopupMenu2, LMDPopupMenu3})
        for (QAction *action : menu->actions())
            action->setEnabled(false);
}

void LapMenus::BeforePopup()
{
    if (locked)
        return;
    const bool manpit = runtime.store().settings.manpit;
    ACT_nome->setEnabled(pages.selectedTransponder() != 0 && runtime.store().ownNamesTable);
    ACT_pitIn->setVisible(manpit && runtime.decoder(PitIn));
    ACT_pitOut->setVisible(manpit && runtime.decoder(PitOut));
    ACT_cancellaPit->setVisible(manpit && (ACT_pitIn->isVisible() || ACT_pitOut->isVisible()));
    const int kind = CurrentPitKind();
    ACT_cancellaPit->setEnabled(kind == 1 || kind == 2);
    // A lap can be split or merged; a crossing that starts a run can only move.
    const std::optional<LapRow> row = CurrentRow();
    const bool crossing = row && LapCorrections::Correctable(*row);
    const bool lap = crossing && row->tempo.value_or(0) > 0;
    const bool writes = !runtime.clientStation();
    ACT_dividi->setEnabled(writes && lap);
    ACT_unisci->setEnabled(writes && lap);
    ACT_sposta->setEnabled(writes && crossing);
    ACT_correzioni->setEnabled(writes);
}

void LapMenus::Refresh()
{
    // Reloading the rows comes first; PageChanged then reads the disabled transponders, puts the
    // selected lap back by its idx and empties the best laps page.
    pages.ReloadAllLaps();
    pages.PageChanged(LapPages::PageTutti);
}

void LapMenus::Disabilita1Click()
{
    if (pages.selectedTransponder() < 1 ||
        !prompts.confirmOk(window, tr("Confermi la disabilitazione del n.: %1?").arg(Who())))
        return;
    runtime.actions().Disable(pages.selectedTransponder());
    // Every grid shows "no" for it at once, as F5 would.
    pages.refreshAction()->trigger();
}

void LapMenus::Abilita1Click()
{
    if (pages.selectedTransponder() < 1 ||
        !prompts.confirmOk(window, tr("Confermi la riabilitazione del n.: %1?").arg(Who())))
        return;
    runtime.actions().Enable(pages.selectedTransponder());
    pages.refreshAction()->trigger();
}

// Works because picking a row in the disabled grid also sets the LapPages selection, which
// Abilita1Click reads.
void LapMenus::Riabilita1Click() { Abilita1Click(); }

void LapMenus::RiabilitaTutti1Click()
{
    if (prompts.confirmOk(window, tr("Confermi la riabilitazione di TUTTI i transponder?")))
        runtime.actions().EnableAll();
    // Runs whatever the answer was, so the list is read again even after a refusal.
    pages.PageChanged(LapPages::PageBlackList);
}

void LapMenus::CancellaGiri1Click()
{
    const int32_t transp = pages.selectedTransponder();
    if (transp < 1 || !prompts.confirmOk(window, tr("Cancellare tutti i giri del n.: %1?").arg(Who())))
        return;
    runtime.actions().DeleteTransponderLaps(transp, {}, [transp](const QString &why) {
        qCWarning(lcMain) << "laps of" << transp << "not deleted:" << why;
    });
    // The pages read after the deletion.
    Refresh();
}

bool LapMenus::EditDriverName(int32_t transp)
{
    const std::optional<QString> text =
        prompts.askText(window, tr("Transponder: ") + QString::number(transp), tr("Cognome e Nome concorrente?"), {});
    if (!text)
        return false;
    const auto [cognome, nome] = DriverStore::SplitDriverName(*text);
    TDataB &db = runtime.store();
    if ((!cognome.isEmpty() || !nome.isEmpty()) && db.drivers.NamesOpen() && db.drivers.DriverExists(cognome, nome) &&
        !prompts.confirm(window, tr("Concorrente già inserito! Continuare?")))
        return false;
    runtime.actions().SaveDriverName(transp, cognome, nome, {}, [self = QPointer(this), transp](const QString &why) {
        qCWarning(lcMain) << "name of" << transp << "not stored:" << why;
        if (self)
            self->prompts.error(self->window, why);
    });
    return true;
}

void LapMenus::ACT_nome1Execute()
{
    if (EditDriverName(pages.selectedTransponder()))
        Refresh();
}

void LapMenus::ACT_pitInExecute(int tipo)
{
    const std::optional<QDateTime> at = prompts.pitTime(window);
    if (!at)
        return;
    const int32_t transp = pages.selectedTransponder();
    const QString kind = tipo == 1 ? QStringLiteral("IN") : QStringLiteral("OUT");
    if (!prompts.confirmOk(window, QString::number(transp) + QLatin1Char('\n') +
                                       tr("Confermi l'inserimento di un Pit %1 alle ore: %2?")
                                           .arg(kind, QLocale().toString(at->time(), QLocale::LongFormat))))
        return;
    runtime.actions().InsertManualPit(transp, tipo, *at, {}, [self = QPointer(this)](const QString &why) {
        if (self)
            self->prompts.error(self->window, tr("Errore inserimento dati Pit!") + QLatin1Char('\n') + why);
    });
}

void LapMenus::ACT_cancellaPitExecute()
{
    const int kind = CurrentPitKind();
    if (kind != 1 && kind != 2)
        return;
    if (!prompts.confirmOk(window, QString::number(pages.selectedTransponder()) + QLatin1Char('\n') +
                                       tr("Confermi la cancellazione del Pit %1?")
                                           .arg(kind == 1 ? QStringLiteral("IN") : QStringLiteral("OUT"))))
        return;
    runtime.actions().DeletePit(pages.selectedLapIdx(), {},
                                [](const QString &why) { qCWarning(lcMain) << "pit not deleted:" << why; });
    Refresh();
}

void LapMenus::BBT_cercaClick()
{
    const std::optional<QString> text = prompts.askText(window, tr("Cerca"), tr("N. transponder / Cognome?"), {});
    if (!text)
        return;
    bool number = false;
    const int transp = text->trimmed().toInt(&number);
    const bool byNumber = number && transp >= 1;
    const auto answer = [this, byNumber](const std::optional<LapRow> &found) {
        if (!found) {
            prompts.information(window, byNumber ? tr("Transponder non trovato") : tr("Cognome non trovato"));
            return;
        }
        pages.SelectFound(*found);
    };
    runtime.store().queries.Ask(
        this,
        [byNumber, transp, name = text->trimmed()](StoreReader &r) {
            return byNumber ? r.laps.Q_findTransp(transp) : r.laps.Q_findNome(name);
        },
        answer,
        [answer](const QString &why) {
            qCWarning(lcMain) << "search failed:" << why;
            answer(std::nullopt);
        });
}

QString LapMenus::WhichLap(const LapRow &lap) const
{
    return tr("Giro %1 del n.: %2").arg(lap.nGiro).arg(Who()) + QStringLiteral(" - ") +
           FormatLapTime(false, false, lap.tempo.value_or(0));
}

void LapMenus::Corrected(const QString &why)
{
    prompts.error(window, tr("Correzione non eseguita!") + QLatin1Char('\n') + why);
}

void LapMenus::Correct(const std::function<void()> &make)
{
    try {
        make();
    } catch (const std::exception &e) {
        Corrected(QString::fromUtf8(e.what()));
    }
}

void LapMenus::ACT_dividiExecute()
{
    const std::optional<LapRow> lap = CurrentRow();
    if (!lap || !LapCorrections::Correctable(*lap) || lap->tempo.value_or(0) <= 0)
        return;
    const std::optional<QString> text = prompts.askText(
        window, tr("Dividi giro"),
        WhichLap(*lap) + QLatin1Char('\n') + tr("Tempo della prima parte? (vuoto: a metà)"), {});
    if (!text)
        return;
    std::optional<int32_t> firstPart;
    if (!text->trimmed().isEmpty()) {
        firstPart = ParseLapTime(*text);
        if (!firstPart || *firstPart <= 0 || *firstPart >= *lap->tempo) {
            prompts.error(window, tr("Tempo non valido: deve stare dentro il giro (%1).")
                                      .arg(FormatLapTime(false, false, *lap->tempo)));
            return;
        }
    }
    Correct([&] { runtime.corrections().SplitLap(*lap, firstPart); });
}

void LapMenus::ACT_unisciExecute()
{
    const std::optional<LapRow> lap = CurrentRow();
    if (!lap || !LapCorrections::Correctable(*lap) || lap->tempo.value_or(0) <= 0)
        return;
    if (!prompts.confirmOk(window, WhichLap(*lap) + QLatin1Char('\n') +
                                       tr("Togliere il passaggio alla fine di questo giro e unirlo al seguente?")))
        return;
    Correct([&] { runtime.corrections().MergeLaps(*lap); });
}

void LapMenus::ACT_spostaExecute()
{
    const std::optional<LapRow> lap = CurrentRow();
    if (!lap || !LapCorrections::Correctable(*lap))
        return;
    const std::optional<QString> text = prompts.askText(
        window, tr("Sposta passaggio"), WhichLap(*lap) + QLatin1Char('\n') + tr("A quale transponder?"), {});
    if (!text)
        return;
    bool number = false;
    const int32_t to = text->trimmed().toInt(&number);
    if (!number || to < 1 || to == lap->transp) {
        prompts.error(window, tr("Transponder non valido!"));
        return;
    }
    Correct([&] { runtime.corrections().MoveCrossing(*lap, to); });
}

void LapMenus::ACT_correzioniExecute()
{
    CorrectionsDialog dialog(runtime.corrections(), prompts, window);
    dialog.exec();
}

void LapMenus::BUT_cancellaClick()
{
    TFormCancella dialog(runtime.actions(), prompts, window);
    // Blocks until the dialog closes. Its result is not looked at, so the grids are refreshed
    // however it ended.
    dialog.exec();
    Refresh();
}
