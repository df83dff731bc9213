#pragma once
// TFormStampa: the print dialog ("Stampa") and the station's printing seen
// from the window. The dialog chooses all laps or only those not printed
// yet, the order, preview and the continuous-form printer; the sheets
// themselves are made by ReportJobs. It prints the race when the runtime
// asks (Stampa Auto, the race page's Stampa), a driver's laps when the
// barcode scanner asks, and every driver's at a session's end.

#include "print/ReportJobs.h"
#include "station/StationRuntime.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class OperatorPrompts;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TFormStampa : public QDialog {
    Q_OBJECT
public:
    enum Mode { DriverLaps = 0, BestLaps = 1 };

    // preview: how sheets are previewed (the print preview dialog unless a
    // test brings its own); it lives longer than the form.
    TFormStampa(StationRuntime &runtime, OperatorPrompts &prompts, ReportPreview *preview = nullptr,
                QWidget *parent = nullptr);
    ~TFormStampa() override;

    ReportJobs &jobs() { return *reports; }

    // The main window's print action: mode DriverLaps prints the laps of the
    // selected lap's driver (selectedLapIdx, 0 = none selected), BestLaps the
    // best laps of bestDate. Modal.
    int ShowDialog(Mode mode, int32_t selectedLapIdx, const QDate &bestDate = {});
    // "&Stampa", also WM_PRINTLAPS with wParam other than 1.
    void BBT_stampaClick();
    // "Save as PDF": the same print into a file the operator names.
    void BUT_pdfClick();

    // A driver's lap sheet with the dialog's choices: key is a lap's idx
    // (manual), or a transponder (automatic, the thermal printer).
    void PrintLapSheet(int32_t key, bool automatic);
    // A session's end: each transponder's sheet on the thermal printer, as
    // the scanner would ask for it; a printer that fails stops the rest,
    // with one message.
    void PrintDriverSheets(const QList<int32_t> &transponders);
    void PrintRace(bool preview);
    void PrintToday();
    // The results of a session of the day's schedule ("Anteprima" as set).
    void PrintSession(int32_t session);
    // WM_PRINTLAPS: wParam 1 prints the laps of transponder lParam.
    void OnPrintLaps(int wParam, int lParam);

    void SetTemplateFolder(const QString &folder) { reports->SetTemplateFolder(folder); }
    // The template editor of a report, on the templates of folder.
    void DesignReport(ReportKind kind, const QString &folder);

    // "Cognome del pilota?" for a lap sheet without a name; empty: cancelled.
    std::function<std::optional<QString>()> askName;
    // The file "Save as PDF" writes; empty: cancelled.
    std::function<QString()> askPdfFile;

    QRadioButton *RAB_tutti = nullptr;
    QRadioButton *RAB_noStampati = nullptr;
    QGroupBox *Ordinamento = nullptr;
    QRadioButton *RAB_migliore = nullptr;
    QRadioButton *RAB_vecchio = nullptr;
    QRadioButton *RAB_recente = nullptr;
    QCheckBox *CHB_anteprima = nullptr;
    QCheckBox *CHB_termica = nullptr;
    QPushButton *BBT_stampa = nullptr;
    QPushButton *BUT_pdf = nullptr;

private:
    void BuildControls();
    void Print(const QString &pdfFile);
    void PrintLapSheet(int32_t key, bool automatic, const SheetOutput &output);
    ReportJobs::LapSheetRequest SheetRequest(int32_t key, bool automatic, const SheetOutput &output) const;
    LapSheetChoice Choice() const;
    // Tells the operator what went wrong or what there was not; true when printed.
    bool Show(const JobOutcome &out);

    StationRuntime &runtime;
    TDataB &db;
    OperatorPrompts &prompts;
    std::unique_ptr<ReportPreview> ownPreview;
    std::unique_ptr<ReportJobs> reports;
    Mode mode = DriverLaps;
    int32_t selectedLapIdx = 0;
    QDate bestDate;
};
