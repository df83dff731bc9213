#pragma once
// The schedule page: the day's list of sessions, edited here; the next one
// started, one stopped, skipped or run again; the current session's state
// and clock; the results of the session chosen, printed on request. The
// station's schedule runner does the work, the page shows it and sends it
// the operator's commands.

#include "station/ScheduleRunner.h"
#include "station/StationRuntime.h"

#include <QWidget>

class OperatorPrompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TFormStampa;

class SchedulePage : public QWidget {
    Q_OBJECT
public:
    SchedulePage(StationRuntime &runtime, OperatorPrompts &prompts, TFormStampa &print, QWidget *parent = nullptr);

    // The list and the current session as the runner has them.
    void Refresh();
    // The clock of the current session, every second from the window's clock.
    void ShowClock();
    int selectedIndex() const;
    void Select(int index);

    // "Current session" line: name, kind, state, time or laps left.
    QLabel *LAB_sessione = nullptr;
    QTableWidget *GRD_programma = nullptr;
    // The chosen session's fields.
    QLineEdit *EDI_nome = nullptr;
    QComboBox *CBX_tipo = nullptr;
    QSpinBox *EDI_minuti = nullptr;
    QSpinBox *EDI_giri = nullptr;
    QLineEdit *EDI_partecipanti = nullptr;
    QCheckBox *CHB_avvioAuto = nullptr;
    QSpinBox *EDI_pausa = nullptr;
    QComboBox *CBX_griglia = nullptr;
    QSpinBox *EDI_inverti = nullptr;
    QPushButton *BUT_aggiungi = nullptr;
    QPushButton *BUT_applica = nullptr;
    QPushButton *BUT_rimuovi = nullptr;
    QPushButton *BUT_su = nullptr;
    QPushButton *BUT_giu = nullptr;
    QPushButton *BUT_avviaProssima = nullptr;
    QPushButton *BUT_avvia = nullptr;
    QPushButton *BUT_ferma = nullptr;
    QPushButton *BUT_salta = nullptr;
    QPushButton *BUT_riapri = nullptr;
    QPushButton *BUT_griglia = nullptr;
    QPushButton *BUT_stampa = nullptr;
    QTableWidget *GRD_risultati = nullptr;

    // The editor's fields as a session (the chosen one's idx and grid kept).
    ScheduledSession Edited() const;
    // Adds the editor's session after the chosen one.
    void BUT_aggiungiClick();
    // The chosen session becomes the editor's.
    void BUT_applicaClick();
    void BUT_rimuoviClick();
    void Move(int by);

private:
    void BuildControls();
    void ShowSelected();
    void ShowResults();
    void Save(const QList<ScheduledSession> &sessions, int select);
    QString StateText(const ScheduledSession &s) const;

    StationRuntime &runtime;
    ScheduleRunner &runner;
    OperatorPrompts &prompts;
    TFormStampa &print;
};

// "Prove libere", "Qualifica", "Gara" and the states in the station's language.
QString SessionStateText(SessionState state);
