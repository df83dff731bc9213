#pragma once
// The station's printing: which template, which data, which printer, and
// the laps marked printed once they really were. No window of its own: the
// print dialog (TFormStampa) asks the operator and shows the outcome.
//
// Template folder: the folder given, else the setting pathStampe, else
// Dralvine/VortakFREE in the documents folder. A template missing there is
// the built-in one.

#include "print/ReportData.h"
#include "print/ReportOutput.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// How one print goes out: previewed first, or straight to a PDF file
// instead of the printer.
struct SheetOutput {
    bool preview = false;
    QString pdfFile;
};

struct JobOutcome {
    enum Status {
        Printed,
        Previewed,      // shown and closed without printing
        NothingToPrint, // message is the warning to show
        Cancelled,      // the operator gave up
        Failed,         // message is the error to show
    };
    Status status = Failed;
    QString message;
};

class ReportJobs {
public:
    // db lives longer; preview shows sheets (a scripted one in tests);
    // documentsFolder: the machine's documents folder, empty for the standard one.
    ReportJobs(TDataB &db, ReportPreview &preview, QString documentsFolder = {});

    void SetTemplateFolder(const QString &folder);
    QString TemplateFolder() const;
    QString TemplatePath(ReportKind kind) const;
    // The file's text, or the built-in template when there is no file.
    QString TemplateText(ReportKind kind) const;

    // Every sheet goes to a new PDF file in this folder instead of the
    // printers (a station without printers; tests). Empty: the printers.
    void SetPdfFolder(const QString &pdfFolder) { pdfFolder_ = pdfFolder; }
    QString LastPdfFile() const { return lastPdf; }

    // The variables every sheet has, for the day printed (none: every day).
    ReportVariables Variables(std::optional<QDate> date) const;

    // Renders the report's template with data and prints it to printer.
    JobOutcome RunReport(ReportKind kind, const QString &name, int copies, const SheetOutput &output,
                         const QString &printer, const ReportData &data, QWidget *parent);

    // A driver's laps. Automatic: key is a transponder and the sheet holds its
    // newest day, on the thermal printer. Manual: key is a lap's idx and the
    // sheet holds every day of its transponder; askName is asked for a name
    // when the laps carry none (empty optional: cancelled). The laps are
    // marked printed only when they were printed, not when only previewed.
    struct LapSheetRequest {
        int32_t key = 0;
        bool automatic = false;
        LapSheetChoice choice;
        bool continuousForm = false; // "Modulo Continuo"
        SheetOutput output;
        std::function<std::optional<QString>()> askName;
    };
    JobOutcome PrintLapSheet(const LapSheetRequest &request, QWidget *parent);
    JobOutcome PrintRace(const SheetOutput &output, QWidget *parent);
    JobOutcome PrintToday(const SheetOutput &output, QWidget *parent);
    JobOutcome PrintBest(const QDate &date, const SheetOutput &output, QWidget *parent);
    // The results of a session of the day's schedule.
    JobOutcome PrintSession(int32_t session, const SheetOutput &output, QWidget *parent);

    // The data of each report for the current day, for the designer.
    ReportData SampleData(ReportKind kind);

private:
    // Prints what makeData makes; none: there are no drivers to print.
    JobOutcome PrintData(ReportKind kind, const QString &name, const SheetOutput &output, const char *failure,
                         const std::function<std::optional<ReportData>()> &makeData, QWidget *parent);

    TDataB &db;
    ReportPreview &preview;
    QString documents;
    QString designFolder; // the folder given, empty for the settings'
    QString pdfFolder_;
    QString lastPdf;
    int pdfCount = 0;
};
