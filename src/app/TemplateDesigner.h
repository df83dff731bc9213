#pragma once
// The template editor (DesignReport): the template's HTML on the left, the
// sheet it makes from today's data on the right, redrawn as the text
// changes; Save writes it into the template folder, "Originale" brings back
// the built-in template.

#include "print/ReportJobs.h"

#include <QDialog>

#include <memory>

class OperatorPrompts;
class QLabel;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QTimer;

class TemplateDesigner : public QDialog {
    Q_OBJECT
public:
    TemplateDesigner(ReportJobs &jobs, ReportKind kind, OperatorPrompts &prompts, QWidget *parent = nullptr);
    ~TemplateDesigner() override;

    // Writes the text into the template folder; false (and the operator
    // told) when it could not.
    bool Save();
    void RevertToBuiltin();
    // The sheet drawn again from the text; the problem of the text, if any.
    QString Redraw();

    QPlainTextEdit *EDI_modello = nullptr;
    QLabel *LAB_errore = nullptr;
    QPrintPreviewWidget *preview = nullptr;
    QPushButton *BUT_salva = nullptr;
    QPushButton *BUT_originale = nullptr;

private:
    ReportJobs &jobs;
    ReportKind kind;
    OperatorPrompts &prompts;
    ReportData data;
    QString html; // the last sheet that rendered
    std::unique_ptr<QPrinter> printer;
    QTimer *redrawLater = nullptr;
};
