#pragma once
// The race page's penalty window: for one racer, added time (+N s), laps
// taken away (-N), a stop-and-go noted, or disqualification, always with a
// reason. It only asks; the race gives the penalty to the racer it was
// opened for.

#include "store/RaceStore.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class RacePenaltyDialog : public QDialog {
    Q_OBJECT
public:
    // who: the racer as the standings name him.
    RacePenaltyDialog(const QString &who, QWidget *parent = nullptr);

    RacePenalty::Kind Kind() const;
    // ms of added time, laps taken away; 0 for the others.
    int32_t Value() const;
    QString Reason() const;

    QLabel *LAB_racer = nullptr;
    QComboBox *CBX_tipo = nullptr;
    QDoubleSpinBox *EDI_secondi = nullptr;
    QSpinBox *EDI_giri = nullptr;
    QLineEdit *EDI_motivo = nullptr;
    QDialogButtonBox *buttons = nullptr;

private:
    void FollowKind();
};
