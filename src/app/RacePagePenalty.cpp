#include "app/RacePagePenalty.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

RacePenaltyDialog::RacePenaltyDialog(const QString &who, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DLG_penalita"));
    setWindowTitle(tr("Penalita'"));
    auto *form = new QFormLayout(this);
    LAB_racer = new QLabel(who, this);
    LAB_racer->setObjectName(QStringLiteral("LAB_racer"));
    QFont bold = LAB_racer->font();
    bold.setBold(true);
    LAB_racer->setFont(bold);
    form->addRow(tr("Concorrente"), LAB_racer);
    CBX_tipo = new QComboBox(this);
    CBX_tipo->setObjectName(QStringLiteral("CBX_tipo"));
    CBX_tipo->addItem(tr("Tempo aggiunto"), int(RacePenalty::AddedTime));
    CBX_tipo->addItem(tr("Giri tolti"), int(RacePenalty::LapsTaken));
    CBX_tipo->addItem(tr("Stop & go"), int(RacePenalty::StopAndGo));
    CBX_tipo->addItem(tr("Squalifica"), int(RacePenalty::Disqualified));
    form->addRow(tr("Penalita'"), CBX_tipo);
    EDI_secondi = new QDoubleSpinBox(this);
    EDI_secondi->setObjectName(QStringLiteral("EDI_secondi"));
    EDI_secondi->setRange(0.1, 3600.0);
    EDI_secondi->setDecimals(1);
    EDI_secondi->setValue(5.0);
    EDI_secondi->setSuffix(QStringLiteral(" s"));
    form->addRow(tr("Secondi"), EDI_secondi);
    EDI_giri = new QSpinBox(this);
    EDI_giri->setObjectName(QStringLiteral("EDI_giri"));
    EDI_giri->setRange(1, 999);
    form->addRow(tr("Giri"), EDI_giri);
    EDI_motivo = new QLineEdit(this);
    EDI_motivo->setObjectName(QStringLiteral("EDI_motivo"));
    EDI_motivo->setMaxLength(PenaltyReasonWidth);
    EDI_motivo->setPlaceholderText(tr("obbligatorio"));
    form->addRow(tr("Motivo"), EDI_motivo);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A penalty without a reason is not given.
    const auto reasonGiven = [this] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!EDI_motivo->text().trimmed().isEmpty());
    };
    connect(EDI_motivo, &QLineEdit::textChanged, this, reasonGiven);
    connect(CBX_tipo, &QComboBox::currentIndexChanged, this, [this] { FollowKind(); });
    reasonGiven();
    FollowKind();
}

void RacePenaltyDialog::FollowKind()
{
    EDI_secondi->setEnabled(Kind() == RacePenalty::AddedTime);
    EDI_giri->setEnabled(Kind() == RacePenalty::LapsTaken);
}

RacePenalty::Kind RacePenaltyDialog::Kind() const { return RacePenalty::Kind(CBX_tipo->currentData().toInt()); }

int32_t RacePenaltyDialog::Value() const
{
    switch (Kind()) {
    case RacePenalty::AddedTime: return int32_t(qRound(EDI_secondi->value() * 1000.0));
    case RacePenalty::LapsTaken: return EDI_giri->value();
    default: return 0;
    }
}

QString RacePenaltyDialog::Reason() const { return EDI_motivo->text().trimmed(); }
