#pragma once
// The corrections of the laps, newest first: what was changed, when and
// from which station, and whether it was undone (when, by which station).
// A correction in force can be undone from here; the list follows every
// correction the station stores, also those of the lap grids' menu.

#include <QDialog>

class LapCorrections;
class OperatorPrompts;
class QPushButton;
class QTableWidget;
struct LapCorrection;

class CorrectionsDialog : public QDialog {
    Q_OBJECT
public:
    CorrectionsDialog(LapCorrections &corrections, OperatorPrompts &prompts, QWidget *parent = nullptr);

    // "Giro 2 del n. 12 (2:00.000) diviso a metà" and the like.
    static QString Describe(const LapCorrection &c);

    QTableWidget *list = nullptr;
    QPushButton *BUT_annulla = nullptr; // undo the selected correction

private:
    void Reload();
    void UndoSelected();
    void SelectionChanged();

    LapCorrections &corrections;
    OperatorPrompts &prompts;
    QStringList keys; // of the rows shown
    QList<bool> inForce;
};
