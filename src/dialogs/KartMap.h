#pragma once
// Kart numbers and their transponders: the operator gives a kart its
// transponder, changes it during a session (the kart keeps its laps), takes
// it back, and sees which transponder each kart carried when. Whether the
// track names its karts at all is switched here too.

#include <QCoreApplication>
#include <QDialog>

class OperatorPrompts;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class StationRuntime;

// Without signals or slots of its own it needs no moc (a build folder that
// existed before this file would not run moc on it).
class KartMapDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(KartMapDialog)
public:
    KartMapDialog(StationRuntime &runtime, OperatorPrompts &prompts, QWidget *parent = nullptr);

    QCheckBox *kartsNamed = nullptr;
    QSpinBox *kartNumber = nullptr;
    QLineEdit *transponder = nullptr;
    QPushButton *assignButton = nullptr; // a kart that has a transponder changes it
    QPushButton *releaseButton = nullptr;
    QTableWidget *mapGrid = nullptr;     // the map now, by kart
    QTableWidget *historyGrid = nullptr; // every link, newest first

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Assign();
    void Release();
    void Refresh();

    StationRuntime &runtime;
    OperatorPrompts &prompts;
};
