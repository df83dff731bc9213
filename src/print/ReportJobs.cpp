#include "print/ReportJobs.h"

#include "print/PrintLog.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The texts of the print form, under its translation context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(TFormStampa)
};

// The error boxes of printing, translated where they are shown.
const char *const PreparationFailed = QT_TRANSLATE_NOOP("TFormStampa", "Errore nella preparazione della stampa!");
const char *const RaceFailed = QT_TRANSLATE_NOOP("TFormStampa", "Errore nella stampa della gara!");

// TemplatePath simply appends the file name, so the folder has to end in a slash: "C:/stampe"
// becomes "C:/stampe/", and one already there is not doubled.
QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The operator's error box: what went wrong, a line break, the detail.
JobOutcome Failure(const char *what, const QString &detail)
{
    // The text is looked up under TFormStampa at run time, so what must be one of the strings
    // marked with QT_TRANSLATE_NOOP above or it shows untranslated.
    return {JobOutcome::Failed, Text::tr(what) + QLatin1Char('\n') + detail};
}

// A name typed for the sheet is wanted when the laps carry none (a surname
// that is only the transponder number is none).
bool Nameless(const LapSheet &sheet)
{
    // With no first name, an empty surname or "123" counts as nameless, while "Rossi" and "0"
    // count as names. Any first name settles it, whatever the surname holds.
    bool number = false;
    const int n = sheet.cognome.toInt(&number);
    return sheet.nome.isEmpty() && (sheet.cognome.isEmpty() || (number && n > 0));
}

} // namespace

ReportJobs::ReportJobs(TDataB &db, ReportPreview &preview, QString documentsFolder)
    : db(db), preview(preview),
      documents(documentsFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                          : std::move(documentsFolder))
{
}

void ReportJobs::SetTemplateFolder(const QString &given) { designFolder = given; }

QString ReportJobs::TemplateFolder() const
{
    // Read at each use: a report folder set up meanwhile counts at once.
    if (!designFolder.isEmpty())
        return WithSlash(designFolder);
    if (!db.settings.pathStampe.isEmpty())
        return WithSlash(db.settings.pathStampe);
    return WithSlash(documents) + QStringLiteral("Dralvine/VortakFREE/");
}

QString ReportJobs::TemplatePath(ReportKind kind) const { return TemplateFolder() + TemplateFileName(kind); }

QString ReportJobs::TemplateText(ReportKind kind) const
{
    QFile file(TemplatePath(kind));
    // Any failure to open the file, not just its absence, falls back to the built-in text. The
    // file is read again for every print, so an edited template counts from the next sheet.
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll());
    return BuiltinTemplate(kind);
}

ReportVariables ReportJobs::Variables(std::optional<QDate> date) const
{
    const QString station = QGuiApplication::applicationDisplayName();
    return {DescriptionLine(date), db.versionText, station.isEmpty() ? QStringLiteral("Vortak Kestrino") : station,
            db.Now(), db.settings.numeriKart};
}

JobOutcome ReportJobs::RunReport(ReportKind kind, const QString &name, int copies, const SheetOutput &output,
                                 const QString &printer, const ReportData &data, QWidget *parent)
{
    const RenderedReport rendered = RenderReport(TemplateText(kind), data);
    // A template error ends the job before any printer or PDF file is touched.
    if (!rendered.ok()) {
        qCWarning(lcPrint) << TemplateFileName(kind) << "not printed:" << rendered.error;
        return {JobOutcome::Failed, rendered.error};
    }
    PrintTarget target{printer, output.pdfFile, copies, name};
    // A file named by the caller wins over the PDF folder. The counter is shared by all kinds: a
    // first lap sheet gives Rgiri-1.pdf and a race sheet after it Rgara-2.pdf.
    if (target.pdfFile.isEmpty() && !pdfFolder_.isEmpty()) {
        QDir().mkpath(pdfFolder_);
        target.pdfFile = QDir(pdfFolder_).filePath(
            QStringLiteral("%1-%2.pdf").arg(QFileInfo(TemplateFileName(kind)).baseName()).arg(++pdfCount));
    }
    const PrintOutcome out = PrintSheet(rendered.html, kind, target, output.preview, preview, parent);
    if (out.status == PrintOutcome::Failed)
        return {JobOutcome::Failed, out.error};
    if (out.status == PrintOutcome::Previewed)
        return {JobOutcome::Previewed, {}};
    // Set only after a printed sheet, so a failed or merely previewed one keeps the previous
    // value. It becomes empty when the target was a printer.
    lastPdf = target.pdfFile;
    return {JobOutcome::Printed, {}};
}

JobOutcome ReportJobs::PrintLapSheet(const LapSheetRequest &request, QWidget *parent)
{
    LapSheet sheet;
    try {
        std::optional<LapRow> lap;
        std::optional<QDate> date;
        if (request.automatic) {
            lap = db.laps.Q_findTransp(request.key);
            if (!lap)
                return {JobOutcome::NothingToPrint, {}};
            date = lap->data.date();
        } else {
            lap = db.laps.Q_findIdx(request.key);
            if (!lap)
                return {JobOutcome::NothingToPrint, Text::tr("Non ci sono giri da stampare!")};
        }
        // Where the track names karts the sheet is the kart's, on every
        // transponder it carried.
        sheet = CollectLapSheet(db, lap->transp, db.settings.numeriKart ? lap->kart : 0, date, request.choice);
    } catch (const StoreError &e) {
        return Failure(PreparationFailed, QString::fromUtf8(e.what()));
    }
    // A scan at the track prints nothing rather than ask why.
    if (sheet.empty())
        return {JobOutcome::NothingToPrint,
                request.automatic ? QString() : Text::tr("Non ci sono giri da stampare!")};

    QString typedName;
    if (!request.automatic && db.ownNamesTable && Nameless(sheet) && request.askName) {
        const std::optional<QString> answer = request.askName();
        if (!answer)
            return {JobOutcome::Cancelled, {}};
        typedName = answer->trimmed();
    }
    const bool thermal = request.continuousForm || request.automatic;
    const ReportKind kind = thermal ? ReportKind::Termica : ReportKind::Giri;
    QString name = sheet.cognome;
    if (name.isEmpty())
        name = typedName;
    if (name.isEmpty())
        name = QString::number(sheet.transp);

    ReportData data;
    try {
        data = LapSheetData(db, sheet, typedName, Variables(sheet.date));
    } catch (const StoreError &e) {
        return Failure(PreparationFailed, QString::fromUtf8(e.what()));
    }
    JobOutcome out = RunReport(kind, name, 1, request.output, ReportPrinterName(kind, db.settings), data, parent);
    if (out.status == JobOutcome::Failed)
        return Failure(PreparationFailed, out.message);
    if (out.status != JobOutcome::Printed)
        return out;
    // Only what reached paper counts as printed: "solo Non stampati" leaves
    // it out next time. The days of the sheet's rows are marked, so a sheet
    // of every day marks every day it printed.
    for (const QDate &day : sheet.Days()) {
        try {
            if (sheet.kart > 0)
                db.laps.QP_setStampatiKart(sheet.kart, day);
            else
                db.laps.QP_setStampati(sheet.transp, day);
        } catch (const StoreError &e) {
            qCWarning(lcPrint) << "laps of" << sheet.transp << "printed but not marked:" << e.what();
        }
    }
    return out;
}

JobOutcome ReportJobs::PrintData(ReportKind kind, const QString &name, const SheetOutput &output, const char *failure,
                                 const std::function<std::optional<ReportData>()> &makeData, QWidget *parent)
{
    // makeData runs inside the try, so its store errors get the caller's heading. An empty
    // optional means there is nobody to print, which is a warning and not an error.
    std::optional<ReportData> data;
    try {
        data = makeData();
    } catch (const StoreError &e) {
        return Failure(failure, QString::fromUtf8(e.what()));
    }
    if (!data)
        return {JobOutcome::NothingToPrint, Text::tr("Non ci sono concorrenti da stampare!")};
    JobOutcome out = RunReport(kind, name, 1, output, ReportPrinterName(kind, db.settings), *data, parent);
    if (out.status == JobOutcome::Failed)
        return Failure(failure, out.message);
    return out;
}

JobOutcome ReportJobs::PrintRace(const SheetOutput &output, QWidget *parent)
{
    return PrintData(ReportKind::Gara, {}, output, RaceFailed,
                     [this] { return RaceData(db, Variables(std::nullopt)); }, parent);
}

JobOutcome ReportJobs::PrintToday(const SheetOutput &output, QWidget *parent)
{
    return PrintData(ReportKind::Oggi, Text::tr("concorrenti di oggi"), output, PreparationFailed,
                     [this]() -> std::optional<ReportData> {
                         // Today is read once, so the rows and the description line name the same
                         // day even if midnight passes in between.
                         const QDate today = db.Now().date();
                         bool any = false;
                         // TodayData reports through any whether it found a driver. Without that
                         // check a day with no drivers would print an empty sheet.
                         ReportData data = TodayData(db, today, Variables(today), &any);
                         return any ? std::optional<ReportData>(data) : std::nullopt;
                     },
                     parent);
}

JobOutcome ReportJobs::PrintBest(const QDate &date, const SheetOutput &output, QWidget *parent)
{
    return PrintData(ReportKind::Migliori, {}, output, PreparationFailed,
                     [this, date] { return BestLapsData(db, date, Variables(date)); }, parent);
}

JobOutcome ReportJobs::PrintSession(int32_t session, const SheetOutput &output, QWidget *parent)
{
    return PrintData(ReportKind::Sessione, {}, output, PreparationFailed,
                     [this, session]() -> std::optional<ReportData> {
                         bool found = false;
                         ReportData data = SessionData(db, session, Variables(db.Now().date()), &found);
                         return found ? std::optional<ReportData>(data) : std::nullopt;
                     },
                     parent);
}

ReportData ReportJobs::SampleData(ReportKind kind)
{
    const QDate today = db.Now().date();
    switch (kind) {
    case ReportKind::Giri:
    case ReportKind::Termica: {
        // The driver of the newest lap, his laps of the day.
        const QList<LapRow> rows = db.laps.Q_selGiri(-1, today);
        const LapRow newest = rows.value(0);
        LapSheetChoice all;
        all.onlyUnprinted = false;
        const LapSheet sheet =
            CollectLapSheet(db, newest.transp, db.settings.numeriKart ? newest.kart : 0, today, all);
        return LapSheetData(db, sheet, {}, Variables(today));
    }
    case ReportKind::Migliori:
        return BestLapsData(db, today, Variables(today));
    case ReportKind::Gara:
        return RaceData(db, Variables(std::nullopt));
    case ReportKind::Oggi:
        return TodayData(db, today, Variables(today));
    case ReportKind::Sessione: {
        // The last session that left results.
        const QList<ScheduledSession> day = db.schedule.Sessions();
        const auto done = std::find_if(day.rbegin(), day.rend(),
                                       [](const ScheduledSession &s) { return s.state == SessionState::Done; });
        return SessionData(db, done == day.rend() ? 0 : done->idx, Variables(today));
    }
    }
    return {};
}
