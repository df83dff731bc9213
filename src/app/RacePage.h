#pragma once
// The race page: duration in minutes or laps, autostart, automatic close and
// print, the F9 start/stop, the race state bar and the standings.

#include "core/TimingCore.h"

#include <QWidget>

#include <functional>

class FormStateStore;
class OperatorPrompts;
class QAction;
class QCheckBox;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class QTimer;
class TDecoder;

class RacePage : public QWidget {
    Q_OBJECT
public:
    // finishLine: the decoder of the finish line, null when there is none.
    RacePage(TDataB &db, RaceMode &race, OperatorPrompts &prompts, FormStateStore &formState,
             std::function<TDecoder *()> finishLine, QWidget *parent = nullptr);

    RaceControls Controls() const;
    // What a passing did to the race.
    void AfterPassing(const PassingOutcome &outcome);

    // F9: start, or stop after a question; automaticClose stops without one
    // and prints when asked to.
    void ACT_garaExecute(bool automaticClose = false);
    void TIM_chiudiTimer();
    void UpdateRaceState();
    // The race clock, every second from the window's clock.
    void ShowRaceClock();
    void SetStateText(const QString &text);
    void RefreshStandings();

    QAction *ACT_gara = nullptr;
    QSpinBox *EDI_tDurata = nullptr;
    QSpinBox *EDI_gDurata = nullptr;
    QCheckBox *CHB_stampaAuto = nullptr;
    QCheckBox *CHB_anteprima = nullptr;
    QCheckBox *CHB_autostart = nullptr;
    QSpinBox *EDI_chiusura = nullptr;
    QCheckBox *CHB_seGaraFinita = nullptr;
    QPushButton *BUT_stampaGara = nullptr;
    QProgressBar *LAB_stato = nullptr;
    QTableView *XDBGrid6 = nullptr;
    QTimer *TIM_chiudi = nullptr;

signals:
    // The race is to be printed, with a preview first when asked.
    void printRace(bool preview);

private:
    void BuildControls();
    void KeepAcrossRuns(QSpinBox *spin, int defaultValue);
    void KeepAcrossRuns(QCheckBox *box, bool defaultValue);
    QString RaceTimeText(const std::optional<int32_t> &ms, bool lap) const;

    TDataB &db;
    RaceMode &race;
    OperatorPrompts &prompts;
    FormStateStore &formState;
    std::function<TDecoder *()> finishLine;
    QStandardItemModel *standings = nullptr;
    RaceOrder order = RaceOrder::ByBest;
};
