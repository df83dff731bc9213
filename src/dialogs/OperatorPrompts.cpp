/*
 * Each question here runs as a modal box and comes back to the caller only once the operator has
 * closed it. Message boxes carry the application's display name as title, and the two-button
 * questions lean towards refusal. Questions that yield a value return an optional, so that a
 * cancelled box stays distinct from a value that was entered.
 */
#include "dialogs/OperatorPrompts.h"

#include "dialogs/PitMan.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

void OperatorPrompts::error(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

void OperatorPrompts::warning(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

void OperatorPrompts::information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

// No is both the default button and the one Escape stands for, so a hasty Enter or a closed box
// never counts as consent.
bool OperatorPrompts::confirm(QWidget *parent, const QString &text)
{
    return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> OperatorPrompts::askText(QWidget *parent, const QString &caption, const QString &prompt,
                                                const QString &initial)
{
    // The flag, not the text, tells a cancel: an empty line accepted with OK comes back as an
    // empty string, not as nothing.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    return ok ? std::optional(text) : std::nullopt;
}

std::optional<QString> OperatorPrompts::chooseItem(QWidget *parent, const QString &caption, const QString &prompt,
                                                   const QStringList &items, int current)
{
    bool ok = false;
    // The false makes the list read-only, so an accepted answer is one of the items; it is
    // returned as text, not as an index.
    const QString item = QInputDialog::getItem(parent, caption, prompt, items, current, false, &ok);
    return ok ? std::optional(item) : std::nullopt;
}

bool OperatorPrompts::confirmOk(QWidget *parent, const QString &text)
{
    return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

std::optional<QDateTime> OperatorPrompts::pitTime(QWidget *parent)
{
    TDLG_pitMan dialog(parent);
    // Showing the dialog sets its picker, and the dialog outlives exec(), so the entered time can
    // still be read afterwards.
    return dialog.exec() == QDialog::Accepted ? std::optional<QDateTime>(dialog.Orario()) : std::nullopt;
}

std::optional<QString> OperatorPrompts::saveFileName(QWidget *parent, const QString &suggested)
{
    // An empty name is how the file dialog reports a cancel.
    const QString file = QFileDialog::getSaveFileName(parent, QString(), suggested);
    return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
}
