#pragma once
// The race page: duration in minutes or laps, autostart, automatic close and
// print, the F9 start/stop, the race state bar and the standings.

#include "station/StationRuntime.h"

#include <QWidget>

#include <functional>

class OperatorPrompts;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

class RacePage : public QWidget {
    Q_OBJECT
public:
    RacePage(StationRuntime &runtime, OperatorPrompts &prompts, QWidget *parent = nullptr);

    // What a passing did to the race.
    void AfterPassing(const PassingOutcome &outcome);

    // F9: start, or stop after a question.
    void ACT_garaExecute();
    void UpdateRaceState();
    // The race clock, every second from the window's clock.
    void ShowRaceClock();
    void SetStateText(const QString &text);
    // Reads the race table on the store's queries thread; the grid shows
    // the answer when it comes.
    void RefreshStandings();
    // The penalties given in this race and the laps the checks marked.
    void RefreshReview();
    // The flag: out or not, how many have taken it; final results.
    void ShowFlag();
    // The penalty window for the selected racer; the race gives it.
    void BUT_penalitaClick();
    // Takes back the penalty selected in the list.
    void BUT_togliPenalitaClick();
    // A public display: the race is neither started, stopped nor set up here.
    void LockForPublic();

    QAction *ACT_gara = nullptr;
    QSpinBox *EDI_tDurata = nullptr;
    QSpinBox *EDI_gDurata = nullptr;
    QCheckBox *CHB_stampaAuto = nullptr;
    QCheckBox *CHB_anteprima = nullptr;
    QCheckBox *CHB_autostart = nullptr;
    QSpinBox *EDI_chiusura = nullptr;
    QCheckBox *CHB_seGaraFinita = nullptr;
    QComboBox *CBX_arrivo = nullptr;
    QLabel *LAB_bandiera = nullptr;
    QPushButton *BUT_penalita = nullptr;
    QPushButton *BUT_togliPenalita = nullptr;
    QTableWidget *XDBGridPenalita = nullptr;
    QTableWidget *XDBGridVerifica = nullptr;
    QPushButton *BUT_stampaGara = nullptr;
    QProgressBar *LAB_stato = nullptr;
    QTableView *XDBGrid6 = nullptr;

private:
    void ShowStandings(const QList<RaceRow> &rows);
    void BuildControls();
    // The controls show the runtime's race settings and change them.
    void Bind(QSpinBox *spin, const std::function<int &(RaceSettings &)> &field);
    void Bind(QCheckBox *box, const std::function<bool &(RaceSettings &)> &field);
    QWidget *BuildReview();
    // The racer of the standings' selected row; 0 when none.
    int32_t SelectedRacer() const;
    QString RacerText(int32_t racer) const;

    StationRuntime &runtime;
    TDataB &db;
    RaceMode &race;
    OperatorPrompts &prompts;
    QStandardItemModel *standings = nullptr;
};
