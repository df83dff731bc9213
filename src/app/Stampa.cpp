#include "app/Stampa.h"

#include "dialogs/OperatorPrompts.h"
#include "app/TemplateDesigner.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormStampa::TFormStampa(StationRuntime &runtime, OperatorPrompts &prompts, ReportPreview *preview, QWidget *parent)
    : QDialog(parent), runtime(runtime), db(runtime.store()), prompts(prompts)
{
    setObjectName(QStringLiteral("FormStampa"));
    setWindowTitle(tr("Stampa"));
    if (!preview) {
        ownPreview = std::make_unique<PrintPreviewDialog>();
        preview = ownPreview.get();
    }
    reports = std::make_unique<ReportJobs>(db, *preview);
    BuildControls();

    askName = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, tr("Inserimento Dati"), tr("Cognome del pilota?"),
                                                   QLineEdit::Normal, {}, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    askPdfFile = [this] {
        return QFileDialog::getSaveFileName(this, tr("Salva come PDF"), {}, tr("Documenti PDF (*.pdf)"));
    };

    // Queued: the runtime asks while it hands a passing over, and a preview
    // waits for the operator; the reader must not wait with it.
    connect(&runtime, &StationRuntime::printRaceRequested, this, &TFormStampa::PrintRace, Qt::QueuedConnection);
    connect(&runtime, &StationRuntime::printLapsRequested, this, [this](int transp) { OnPrintLaps(1, transp); },
            Qt::QueuedConnection);
    connect(&runtime, &StationRuntime::driverSheetsRequested, this, &TFormStampa::PrintDriverSheets,
            Qt::QueuedConnection);
}

TFormStampa::~TFormStampa() = default;

void TFormStampa::BuildControls()
{
    auto *column = new QVBoxLayout(this);
    // Radio buttons exclude each other within one parent. The two group boxes keep the choice of
    // laps and the choice of order independent.
    auto *laps = new QGroupBox(this);
    auto *lapsRow = new QVBoxLayout(laps);
    RAB_tutti = new QRadioButton(tr("Tutti i giri"), laps);
    RAB_tutti->setObjectName(QStringLiteral("RAB_tutti"));
    RAB_noStampati = new QRadioButton(tr("solo Non stampati"), laps);
    RAB_noStampati->setObjectName(QStringLiteral("RAB_noStampati"));
    RAB_noStampati->setChecked(true);
    lapsRow->addWidget(RAB_tutti);
    lapsRow->addWidget(RAB_noStampati);
    column->addWidget(laps);

    Ordinamento = new QGroupBox(tr("Ordinamento"), this);
    Ordinamento->setObjectName(QStringLiteral("Ordinamento"));
    auto *orderRow = new QVBoxLayout(Ordinamento);
    RAB_migliore = new QRadioButton(tr("giro migliore"), Ordinamento);
    RAB_migliore->setObjectName(QStringLiteral("RAB_migliore"));
    RAB_vecchio = new QRadioButton(tr("dal + vecchio"), Ordinamento);
    RAB_vecchio->setObjectName(QStringLiteral("RAB_vecchio"));
    RAB_vecchio->setChecked(true);
    RAB_recente = new QRadioButton(tr("dal + recente"), Ordinamento);
    RAB_recente->setObjectName(QStringLiteral("RAB_recente"));
    for (QRadioButton *b : {RAB_migliore, RAB_vecchio, RAB_recente})
        orderRow->addWidget(b);
    column->addWidget(Ordinamento);

    CHB_anteprima = new QCheckBox(tr("Anteprima"), this);
    CHB_anteprima->setObjectName(QStringLiteral("CHB_anteprima"));
    CHB_termica = new QCheckBox(tr("Modulo Continuo"), this);
    CHB_termica->setObjectName(QStringLiteral("CHB_termica"));
    column->addWidget(CHB_anteprima);
    column->addWidget(CHB_termica);

    auto *buttons = new QHBoxLayout;
    BBT_stampa = new QPushButton(tr("&Stampa"), this);
    BBT_stampa->setObjectName(QStringLiteral("BBT_stampa"));
    BBT_stampa->setDefault(true);
    BUT_pdf = new QPushButton(tr("Salva PDF..."), this);
    BUT_pdf->setObjectName(QStringLiteral("BUT_pdf"));
    auto *cancel = new QPushButton(tr("Annulla"), this);
    buttons->addWidget(BBT_stampa);
    buttons->addWidget(BUT_pdf);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(BBT_stampa, &QPushButton::clicked, this, &TFormStampa::BBT_stampaClick);
    connect(BUT_pdf, &QPushButton::clicked, this, &TFormStampa::BUT_pdfClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A public station prints only what was not printed, on the roll.
    if (db.settings.pubblic == 2) {
        RAB_noStampati->setChecked(true);
        CHB_termica->setChecked(true);
        for (QWidget *w : std::initializer_list<QWidget *>{RAB_tutti, RAB_noStampati, CHB_termica})
            w->setEnabled(false);
    }
}

int TFormStampa::ShowDialog(Mode m, int32_t lapIdx, const QDate &date)
{
    // Stored before exec, which returns only when the dialog closes: the button handlers run
    // inside it and read these members.
    mode = m;
    selectedLapIdx = lapIdx;
    bestDate = date;
    // Best laps are printed without these choices, so the controls are enabled for a driver's laps
    // only.
    const bool driver = mode == DriverLaps;
    for (QWidget *w : std::initializer_list<QWidget *>{RAB_tutti, RAB_noStampati, Ordinamento, CHB_termica})
        w->setEnabled(driver);
    return exec();
}

LapSheetChoice TFormStampa::Choice() const
{
    LapSheetChoice c;
    c.onlyUnprinted = RAB_noStampati->isChecked();
    // Newest is what remains when neither of the other two buttons is checked.
    c.order = RAB_migliore->isChecked() ? LapSheetChoice::Order::Best
              : RAB_vecchio->isChecked() ? LapSheetChoice::Order::Oldest
                                         : LapSheetChoice::Order::Newest;
    return c;
}

// A job with nothing to print and no message ends silently. False covers both that case and a
// failure, so callers can act on true alone.
bool TFormStampa::Show(const JobOutcome &out)
{
    if (out.status == JobOutcome::Failed)
        prompts.error(this, out.message);
    else if (out.status == JobOutcome::NothingToPrint && !out.message.isEmpty())
        prompts.warning(this, out.message);
    return out.status == JobOutcome::Printed;
}

void TFormStampa::BBT_stampaClick() { Print({}); }

void TFormStampa::BUT_pdfClick()
{
    // An unset askPdfFile counts as cancelled. On cancel Print is not called, so the dialog stays
    // open for another choice.
    const QString file = askPdfFile ? askPdfFile() : QString();
    if (!file.isEmpty())
        Print(file);
}

void TFormStampa::Print(const QString &pdfFile)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty file name means the printer or the preview. With a file name the preview is off,
    // even when its box is checked.
    const SheetOutput output{pdfFile.isEmpty() && CHB_anteprima->isChecked(), pdfFile};
    if (mode == BestLaps) {
        // Without a valid date the sheet is for the current day by the store's clock.
        Show(reports->PrintBest(bestDate.isValid() ? bestDate : db.Now().date(), output, this));
    } else if (selectedLapIdx == 0) {
        prompts.warning(this, tr("Nessun concorrente selezionato!"));
    } else {
        PrintLapSheet(selectedLapIdx, false, output);
    }
    // Override cursors are stacked, so each set needs one restore; every branch above comes
    // through here.
    QApplication::restoreOverrideCursor();
    // The dialog closes whatever the outcome was; a failure has been reported by now.
    accept();
}

// An automatic sheet is never previewed, so a scanned transponder does not leave a dialog waiting
// for the operator.
void TFormStampa::PrintLapSheet(int32_t key, bool automatic)
{
    PrintLapSheet(key, automatic, {CHB_anteprima->isChecked() && !automatic, {}});
}

ReportJobs::LapSheetRequest TFormStampa::SheetRequest(int32_t key, bool automatic, const SheetOutput &output) const
{
    ReportJobs::LapSheetRequest r;
    r.key = key;
    r.automatic = automatic;
    r.choice = Choice();
    r.continuousForm = CHB_termica->isChecked();
    r.output = output;
    r.askName = askName;
    return r;
}

void TFormStampa::PrintLapSheet(int32_t key, bool automatic, const SheetOutput &output)
{
    Show(reports->PrintLapSheet(SheetRequest(key, automatic, output), this));
}

void TFormStampa::PrintDriverSheets(const QList<int32_t> &transponders)
{
    for (int32_t transp : transponders) {
        const JobOutcome out = reports->PrintLapSheet(SheetRequest(transp, true, {}), this);
        if (out.status == JobOutcome::Failed) {
            Show(out);
            return;
        }
    }
}

// Preview comes from the caller, not from the dialog's check box. The runtime is told only after a
// real print; a failed or empty job does not report the results as printed.
void TFormStampa::PrintRace(bool preview)
{
    // Printed results may go: autostart can start the next race.
    if (Show(reports->PrintRace({preview, {}}, this)))
        runtime.RaceResultsPrinted();
}

void TFormStampa::PrintToday() { Show(reports->PrintToday({CHB_anteprima->isChecked(), {}}, this)); }

void TFormStampa::PrintSession(int32_t session)
{
    Show(reports->PrintSession(session, {CHB_anteprima->isChecked(), {}}, this));
}

// For any other wParam, lParam is ignored and the call acts like the print button, using the mode
// and lap last stored by ShowDialog.
void TFormStampa::OnPrintLaps(int wParam, int lParam)
{
    if (wParam == 1)
        PrintLapSheet(lParam, true);
    else
        BBT_stampaClick();
}

void TFormStampa::DesignReport(ReportKind kind, const QString &folder)
{
    // The designer works on the same reports object, so the folder is set before it is built. Its
    // exec blocks, so the last call runs only after the editor has closed.
    reports->SetTemplateFolder(folder);
    TemplateDesigner designer(*reports, kind, prompts, this);
    designer.exec();
    reports->SetTemplateFolder({});
}
