#include "print/ReportOutput.h"

#include "print/PrintLog.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThread>

#include <memory>

namespace {

// The texts of this file, under one translation context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(ReportOutput)
};

constexpr double RollWidthMm = 80.0;
// A roll is cut after the text; this much of it at least, so a short sheet
// still comes out of the printer's mouth.
constexpr double RollMinimumMm = 100.0;

void SetUpPage(QPrinter &printer, ReportKind kind)
{
    // The roll starts at its minimum length only to fix the width and margins; PaintSheet sets the
    // real length once the text is laid out. The margins leave 74 mm of the 80 for text.
    if (ContinuousForm(kind)) {
        printer.setPageSize(QPageSize(QSizeF(RollWidthMm, RollMinimumMm), QPageSize::Millimeter,
                                      QStringLiteral("Roll 80 mm")));
        printer.setPageMargins(QMarginsF(3, 3, 3, 3), QPageLayout::Millimeter);
    } else {
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    }
}

// Paints the sheet on a thread of its own: a long sheet takes a while to
// lay out, and the passings handed to this thread meanwhile must not wait
// for it. Only the operator's clicks wait for the sheet.
void PaintAside(QPrinter &printer, const std::function<void(QPrinter *)> &paint)
{
    QEventLoop loop;
    const std::unique_ptr<QThread> painter(QThread::create([&printer, &paint] { paint(&printer); }));
    QObject::connect(painter.get(), &QThread::finished, &loop, &QEventLoop::quit);
    painter->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the station quits; the sheet is finished first.
    painter->wait();
}

} // namespace

void PaintSheet(const QString &html, ReportKind kind, QPrinter *printer)
{
    QTextDocument doc;
    // Set before the HTML so that fonts and lengths are measured at the printer's resolution and
    // not the screen's.
    doc.documentLayout()->setPaintDevice(printer);
    // The printer's page margins already frame the sheet, so the document adds none.
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    const QRectF paper = printer->pageLayout().paintRectPixels(printer->resolution());
    if (ContinuousForm(kind)) {
        // One page as long as the text: the roll is cut where the sheet ends.
        doc.setTextWidth(paper.width());
        const QPageLayout layout = printer->pageLayout();
        // Layout heights are in device pixels. At 600 dpi a text 4800 pixels high is 203.2 mm, and
        // with the 3 mm margins the page becomes 209.2 mm; one of 1200 pixels comes to 56.8 mm and
        // is raised to 100.
        const double mmPerPixel = 25.4 / printer->resolution();
        const double heightMm = doc.size().height() * mmPerPixel + layout.margins(QPageLayout::Millimeter).top() +
                                layout.margins(QPageLayout::Millimeter).bottom();
        printer->setPageSize(QPageSize(QSizeF(RollWidthMm, std::max(RollMinimumMm, heightMm)), QPageSize::Millimeter,
                                       QStringLiteral("Roll 80 mm")));
    }
    // Read again because the roll's page may just have changed length. Giving the document an
    // explicit page size also keeps QTextDocument::print from adding its own margins and page
    // numbers.
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    doc.setPageSize(page.size());
    doc.print(printer);
}

bool PrintPreviewDialog::Preview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *parent)
{
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(printer.docName());
    // The dialog asks for painting again whenever its page setup changes, so paint must be
    // repeatable; PaintSheet builds a new document each time.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    // The dialog accepts only when its print button printed the sheet.
    return dialog.exec() == QDialog::Accepted;
}

PrintOutcome PrintSheet(const QString &html, ReportKind kind, const PrintTarget &target, bool preview,
                        ReportPreview &previewer, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!target.pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target.pdfFile);
    } else {
        const QString name = target.printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : target.printer;
        QString missing;
        if (name.isEmpty())
            missing = Text::tr("Nessuna stampante installata");
        else if (!QPrinterInfo::availablePrinterNames().contains(name))
            missing = Text::tr("Stampante non trovata: %1").arg(name);
        if (missing.isEmpty()) {
            printer.setPrinterName(name);
        } else if (preview) {
            // Without the printer the preview still saves the sheet as PDF.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                          .filePath(target.jobName.isEmpty() ? QStringLiteral("stampa.pdf")
                                                                             : target.jobName + QLatin1String(".pdf")));
        } else {
            return {PrintOutcome::Failed, missing};
        }
    }
    printer.setDocName(target.jobName);
    printer.setCopyCount(std::max(1, target.copies));
    SetUpPage(printer, kind);
    const auto paint = [&html, kind](QPrinter *p) { PaintSheet(html, kind, p); };
    if (preview)
        return {previewer.Preview(printer, paint, parent) ? PrintOutcome::Printed : PrintOutcome::Previewed, {}};
    if (!printer.isValid())
        return {PrintOutcome::Failed, Text::tr("Stampante non valida: %1").arg(printer.printerName())};
    PaintAside(printer, paint);
    if (printer.printerState() == QPrinter::Error) {
        qCWarning(lcPrint) << "printing" << target.jobName << "failed on" << printer.printerName() << target.pdfFile;
        return {PrintOutcome::Failed, Text::tr("Errore della stampante %1").arg(printer.printerName() + target.pdfFile)};
    }
    return {PrintOutcome::Printed, {}};
}
