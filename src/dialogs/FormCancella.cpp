#include "dialogs/FormCancella.h"

#include "dialogs/OperatorPrompts.h"
#include "station/LapActions.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDialogs, "kestrino.dialogs")

TFormCancella::TFormCancella(LapActions &actions, OperatorPrompts &prompts, QWidget *parent)
    : QDialog(parent), actions(actions), prompts(prompts)
{
    setObjectName(QStringLiteral("FormCancella"));
    setWindowTitle(tr("Cancellazione giri"));
    auto *column = new QVBoxLayout(this);
    LMDCalendarEdit1 = new QDateEdit(this);
    LMDCalendarEdit1->setObjectName(QStringLiteral("LMDCalendarEdit1"));
    LMDCalendarEdit1->setCalendarPopup(true);
    LMDCalendarEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    QFont bold = LMDCalendarEdit1->font();
    bold.setBold(true);
    LMDCalendarEdit1->setFont(bold);
    column->addWidget(LMDCalendarEdit1);
    auto *buttons = new QHBoxLayout;
    LMDButton1 = new QPushButton(tr("Canc. fino al..."), this);
    LMDButton1->setObjectName(QStringLiteral("LMDButton1"));
    LMDButton2 = new QPushButton(tr("Canc. solo il..."), this);
    LMDButton2->setObjectName(QStringLiteral("LMDButton2"));
    buttons->addWidget(LMDButton1);
    buttons->addWidget(LMDButton2);
    column->addLayout(buttons);
    // Taken after the layout is filled, so the hint covers the date box and both buttons.
    setFixedSize(sizeHint());
    connect(LMDButton1, &QPushButton::clicked, this, [this] { Delete(true); });
    connect(LMDButton2, &QPushButton::clicked, this, [this] { Delete(false); });
}

void TFormCancella::showEvent(QShowEvent *event)
{
    // The same dialog can be shown again; a flag left from the last time would turn a refusal into
    // Accepted.
    deleted = false;
    LMDCalendarEdit1->setDate(QDate::currentDate());
    QDialog::showEvent(event);
}

void TFormCancella::Delete(bool upTo)
{
    const QDate day = LMDCalendarEdit1->date();
    const QString question = upTo ? tr("Cancellare tutti i giri fino al ") : tr("Cancellare tutti i giri in data ");
    if (prompts.confirmOk(this, question + day.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" ?"))) {
        deleted = true;
        // One statement: the rows go all together, or none does.
        actions.DeleteLaps(upTo ? std::nullopt : std::optional<QDate>(day),
                           upTo ? std::optional<QDate>(day) : std::nullopt, {},
                           [&prompts = prompts, parent = QPointer(parentWidget())](const QString &why) {
                               qCWarning(lcDialogs) << "laps not deleted:" << why;
                               prompts.error(parent, tr("Errore durante la cancellazione!"));
                           });
    }
    done(deleted ? QDialog::Accepted : QDialog::Rejected);
}
