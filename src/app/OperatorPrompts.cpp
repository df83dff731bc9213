/*
 * Puts the station's messages and questions to the operator in modal Qt boxes, so each call
 * returns once its box is closed.
 */
#include "app/OperatorPrompts.h"

#include <QApplication>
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
    // No is the default button, so a stray Enter does not confirm.
    return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
