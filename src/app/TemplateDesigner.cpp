/*
 * Lets the operator edit a report template beside a live preview. The text goes through
 * RenderReport together with sample data fetched once at construction; a result without error
 * becomes the stored html, and the preview paints from that whenever it asks for its pages. Typing
 * reaches Redraw through a single-shot timer, while the constructor and RevertToBuiltin call it
 * directly. Only Save touches the disk.
 */
#include "app/TemplateDesigner.h"

#include "dialogs/OperatorPrompts.h"
#include "print/PrintLog.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Typing is not drawn key by key: the sheet follows once the hand rests.
constexpr int RedrawDelayMs = 400;
} // namespace

TemplateDesigner::TemplateDesigner(ReportJobs &jobs, ReportKind kind, OperatorPrompts &prompts, QWidget *parent)
    : QDialog(parent), jobs(jobs), kind(kind), prompts(prompts), printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("TemplateDesigner"));
    setWindowTitle(tr("Modello di stampa: %1").arg(jobs.TemplatePath(kind)));
    resize(1200, 760);
    try {
        // Without data the editor still opens: the template is then rendered against an empty
        // ReportData, so its text can be edited and saved all the same.
        data = jobs.SampleData(kind);
    } catch (const StoreError &e) {
        qCWarning(lcPrint) << "no data for the template editor:" << e.what();
        data = ReportData();
    }

    auto *column = new QVBoxLayout(this);
    auto *split = new QSplitter(this);
    EDI_modello = new QPlainTextEdit(split);
    EDI_modello->setObjectName(QStringLiteral("EDI_modello"));
    EDI_modello->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EDI_modello->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Set before textChanged is connected, so loading the text does not start the timer; the
    // Redraw that ends the constructor draws the first sheet.
    EDI_modello->setPlainText(jobs.TemplateText(kind));
    preview = new QPrintPreviewWidget(printer.get(), split);
    preview->setObjectName(QStringLiteral("preview"));
    split->addWidget(EDI_modello);
    split->addWidget(preview);
    split->setSizes({560, 640});
    column->addWidget(split, 1);

    LAB_errore = new QLabel(this);
    LAB_errore->setObjectName(QStringLiteral("LAB_errore"));
    LAB_errore->setStyleSheet(QStringLiteral("color: rgb(200,0,0)"));
    LAB_errore->setWordWrap(true);
    column->addWidget(LAB_errore);

    auto *buttons = new QHBoxLayout;
    BUT_salva = new QPushButton(tr("Salva"), this);
    BUT_salva->setObjectName(QStringLiteral("BUT_salva"));
    BUT_originale = new QPushButton(tr("Originale"), this);
    BUT_originale->setObjectName(QStringLiteral("BUT_originale"));
    BUT_originale->setToolTip(tr("Riporta il modello a quello fornito con il programma"));
    auto *close = new QPushButton(tr("Chiudi"), this);
    buttons->addWidget(BUT_salva);
    buttons->addWidget(BUT_originale);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);

    redrawLater = new QTimer(this);
    redrawLater->setSingleShot(true);
    redrawLater->setInterval(RedrawDelayMs);
    connect(redrawLater, &QTimer::timeout, this, &TemplateDesigner::Redraw);
    // Starting a running timer begins its interval again: keys at 0, 300 and 600 ms give one
    // redraw, at 1000 ms.
    connect(EDI_modello, &QPlainTextEdit::textChanged, redrawLater, qOverload<>(&QTimer::start));
    // The html is read when the preview paints, not when this is connected, so each paint shows
    // the last sheet that rendered.
    connect(preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *p) { PaintSheet(html, this->kind, p); });
    connect(BUT_salva, &QPushButton::clicked, this, &TemplateDesigner::Save);
    connect(BUT_originale, &QPushButton::clicked, this, &TemplateDesigner::RevertToBuiltin);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    Redraw();
}

// Defined here, where QPrinter is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
TemplateDesigner::~TemplateDesigner() = default;

QString TemplateDesigner::Redraw()
{
    const RenderedReport rendered = RenderReport(EDI_modello->toPlainText(), data);
    LAB_errore->setText(rendered.error);
    if (rendered.ok()) {
        // Stored before updatePreview, which asks for a paint that reads html. After a failed
        // render both stay as they were, so a half-typed tag leaves the last good sheet in view
        // under the error text.
        html = rendered.html;
        preview->updatePreview();
    }
    return rendered.error;
}

bool TemplateDesigner::Save()
{
    const QString path = jobs.TemplatePath(kind);
    // The result is not tested here: if the folder is still missing, the open below fails and the
    // operator is told.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the template only in commit, so a failed
    // save leaves the earlier template whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(EDI_modello->toPlainText().toUtf8()) < 0 || !file.commit()) {
        prompts.error(this, tr("Il modello non è stato salvato in %1:\n%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

void TemplateDesigner::RevertToBuiltin()
{
    // Replaces the text in the editor only; the saved template stays until Save. The change also
    // starts the timer, so the same sheet is drawn once more after the direct Redraw.
    EDI_modello->setPlainText(BuiltinTemplate(kind));
    Redraw();
}
