#pragma once
// Puts a rendered sheet on paper or into a PDF file: the HTML laid out by
// QTextDocument on an A4 page, or on an 80 mm roll as long as the sheet.

#include "print/ReportKind.h"

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

struct PrintOutcome {
    enum Status {
        Printed,   // it went to the printer or the PDF file
        Previewed, // shown, closed without printing
        Failed,
    };
    Status status = Failed;
    QString error; // for the operator, when Failed
};

// The preview: shows the sheet and lets the operator print it (or save it
// as PDF). True when it was printed from there.
class ReportPreview {
public:
    virtual ~ReportPreview() = default;
    virtual bool Preview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *parent) = 0;
};

// QPrintPreviewDialog; its print button also offers printing to a PDF file.
class PrintPreviewDialog : public ReportPreview {
public:
    bool Preview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *parent) override;
};

// Where a sheet goes: the named printer (empty: the system's default), or,
// when pdfFile is set, that file.
struct PrintTarget {
    QString printer;
    QString pdfFile;
    int copies = 1;
    QString jobName;
};

// Lays the HTML out for the printer's page and paints it.
void PaintSheet(const QString &html, ReportKind kind, QPrinter *printer);

// Prints, or previews when preview is set. The sheet is painted on a thread
// of its own while this thread goes on handling its events (but the
// operator's input), so that timing never waits for a sheet.
PrintOutcome PrintSheet(const QString &html, ReportKind kind, const PrintTarget &target, bool preview,
                        ReportPreview &previewer, QWidget *parent);
