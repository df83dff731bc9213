#pragma once
// The main window: it shows the station's laps, races and decoders and
// sends the station runtime the operator's commands. Opening it starts the
// station; closing it stops the station in order.

#include "station/StationRuntime.h"
#include "store/FormState.h"

#include <QMainWindow>
#include <array>
#include <memory>

class LapPages;
class LapMenus;
class LapTableModel;
class OperatorPrompts;
class QCheckBox;
class QLabel;
class QTabWidget;
class QTableView;
class QTimer;
class QPushButton;
class RacePage;
class SchedulePage;
class ReceiverPanel;
class TFormImposta;
class TFormStampa;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int Points = DetectionPoints;
    // A client station refreshes its laps on the master's news at most this
    // often: a busy track would otherwise keep it re-reading the table. News
    // within the wait brings one refresh when it is over.
    static constexpr uint32_t MasterRefreshMs = 8000;

    // The runtime lives longer than the window.
    TFormMain(StationRuntime &runtime, OperatorPrompts &prompts, const StationClock &clock = {},
              QWidget *parent = nullptr);
    ~TFormMain() override;

    void CreateDecoders();
    // WM_NETSTATUS: (clients, 1 or 2) from the feed, (link up, 3) from the master link.
    void OnNetStatus(int wParam, int lParam);
    // WM_MASTERLAP: a lap arrived on the master's feed.
    void OnMasterLap(int lParam);

    // Closes the way the window's close does, without the question (SIGTERM).
    void CloseWithoutAsking();

    StationRuntime &station() { return runtime; }
    ReceiverPanel *receiverPanel(int point) const { return PAN_rx[size_t(point - 1)]; }
    QLabel *statusPanel(int index) const { return statusPanels[size_t(index)]; }
    RacePage *racePage() const { return PAG_gara; }
    SchedulePage *schedulePage() const { return PAG_programma; }
    LapPages *lapPages() const { return lapPages_; }
    LapMenus *lapMenus() const { return lapMenus_; }
    QTableView *lapGrid() const;
    LapTableModel *lapModel() const;
    TFormImposta *settingsDialog() const { return FormImposta; }

    // "Configura": the settings dialog; decoders created again when it says so.
    void BBT_setupClick();
    // "Stampa" (Button3): by the page, the driver's lap sheet or the day's
    // best laps through the print dialog, or today's drivers at once.
    void ACT_stampaExecute();
    void ResetReceiverPanels();
    // The print form: race results, lap sheets (scanner, print action), designer.
    TFormStampa *printForm() const { return FormStampa; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void Timer1Timer();
    void BuildWindow();
    void LockForPublic();
    // The decoders' problems in boxes, each point's receiver panel as its
    // decoder stands.
    void ShowDecoders(const QStringList &problems);
    void ReloadLaps();
    void ShowMasterLaps();

    StationRuntime &runtime;
    TDataB &db;
    OperatorPrompts &prompts;
    StationClock clock;
    FormStateStore formState;
    uint32_t lastMasterRefresh = 0;
    QTimer *masterRefresh = nullptr; // the refresh that follows news within the wait
    bool startupFailed = false;
    bool shown = false;
    bool askBeforeClosing = true;

    QTabWidget *pages = nullptr;
    LapPages *lapPages_ = nullptr;
    LapMenus *lapMenus_ = nullptr;
    RacePage *PAG_gara = nullptr;
    SchedulePage *PAG_programma = nullptr;
    std::array<ReceiverPanel *, Points> PAN_rx{};
    std::array<QLabel *, 5> statusPanels{};
    QLabel *storeState = nullptr;
    QLabel *feedState = nullptr; // shown while the lap feed cannot listen
    QLabel *LAB_ora = nullptr;
    QCheckBox *CHB_pagato = nullptr;
    QPushButton *BBT_setup = nullptr;
    QAction *ACT_kart = nullptr; // the kart map and transponder swaps
    QPushButton *BUT_cancella = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *BBT_cerca = nullptr;
    QTimer *Timer1 = nullptr;
    TFormImposta *FormImposta = nullptr;
    TFormStampa *FormStampa = nullptr;
};
