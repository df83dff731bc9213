#pragma once
// The lap deletion dialog: every lap up to and including a date, or the laps
// of one date only. It asks before deleting; its result is Accepted when at
// least one deletion was confirmed, so the window rebuilds the day's records.

#include <QDialog>

class LapActions;
class OperatorPrompts;
class QDateEdit;
class QPushButton;

class TFormCancella : public QDialog {
    Q_OBJECT
public:
    TFormCancella(LapActions &actions, OperatorPrompts &prompts, QWidget *parent = nullptr);

    QDateEdit *LMDCalendarEdit1 = nullptr;
    QPushButton *LMDButton1 = nullptr; // up to the date
    QPushButton *LMDButton2 = nullptr; // that date only

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Delete(bool upTo);

    LapActions &actions;
    OperatorPrompts &prompts;
    bool deleted = false;
};
