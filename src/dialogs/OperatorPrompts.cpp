#include "dialogs/OperatorPrompts.h"

#include "dialogs/PitMan.h"

#include <QApplication>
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

bool OperatorPrompts::confirm(QWidget *parent, const QString &text)
{
    return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool OperatorPrompts::confirmOk(QWidget *parent, const QString &text)
{
    return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

std::optional<QString> OperatorPrompts::text(QWidget *parent, const QString &caption, const QString &prompt)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? std::optional<QString>(answer) : std::nullopt;
}

std::optional<QDateTime> OperatorPrompts::pitTime(QWidget *parent)
{
    TDLG_pitMan dialog(parent);
    return dialog.exec() == QDialog::Accepted ? std::optional<QDateTime>(dialog.Orario()) : std::nullopt;
}
