/*
 * A small modal form lets the operator pick a time of day and confirm or cancel it. Showing it
 * presets the picker, the operator edits that value, and the caller reads it back after the dialog
 * was accepted.
 */
#include "dialogs/PitMan.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

TDLG_pitMan::TDLG_pitMan(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DLG_pitMan"));
    setWindowTitle(tr("Inserimento orario Pit"));
    auto *form = new QFormLayout(this);
    DTP_orario = new QDateTimeEdit(this);
    DTP_orario->setObjectName(QStringLiteral("DTP_orario"));
    // Only the time is displayed, but the editor still holds a full date and time.
    DTP_orario->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    form->addRow(tr("Orario"), DTP_orario);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Taken last, when all rows are in the layout and count towards the size.
    setFixedSize(sizeHint());
}

void TDLG_pitMan::showEvent(QShowEvent *event)
{
    // The time now, not the one entered last time.
    DTP_orario->setDateTime(QDateTime::currentDateTime());
    QDialog::showEvent(event);
}

// The date is the one set when the dialog was shown: opened at 14:05:30 and edited to 14:03:00, it
// gives 14:03:00 of that same day.
QDateTime TDLG_pitMan::Orario() const { return DTP_orario->dateTime(); }
