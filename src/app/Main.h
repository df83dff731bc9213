#pragma once
// The main window: it owns the decoder managers of the five detection points,
// receives every decoder event on the user-interface thread and routes it to
// the timing core, the race page and the receiver panels, shows the laps,
// runs the lap feed while it is open and shuts the readers down in order when
// it closes.

#include "core/TimingCore.h"
#include "decoders/Decoder.h"
#include "store/FormState.h"

#include <QMainWindow>
#include <array>
#include <memory>

class LapTableModel;
class MasterLink;
class OperatorPrompts;
class QCheckBox;
class QLabel;
class QTabWidget;
class QTableView;
class QTimer;
class QPushButton;
class RacePage;
class ReceiverPanel;
class TDataNet;

class TFormMain : public QMainWindow, public DecoderEventTarget {
    Q_OBJECT
public:
    static constexpr int Points = 5;
    // A client station refreshes its laps on the master's news at most this
    // often: a busy track would otherwise keep it re-reading the table.
    static constexpr uint32_t MasterRefreshMs = 8000;

    // db and net live longer than the window; the settings come from db.
    TFormMain(TDataB &db, TDataNet &net, OperatorPrompts &prompts, const StationClock &clock = {},
              QWidget *parent = nullptr);
    ~TFormMain() override;

    void CreateDecoders();
    void OnDecoderMessage(int kind, const void *record) override;
    QObject *DecoderContext() override { return this; }
    // WM_NETSTATUS: (clients, 1 or 2) from the feed, (link up, 3) from the master link.
    void OnNetStatus(int wParam, int lParam);
    // WM_MASTERLAP: a lap arrived on the master's feed.
    void OnMasterLap(int lParam);

    // Closes the way the window's close does, without the question (SIGTERM).
    void CloseWithoutAsking();

    TDecoder *decoder(int point) const { return decoders[size_t(point - 1)].get(); }
    ReceiverPanel *receiverPanel(int point) const { return PAN_rx[size_t(point - 1)]; }
    QLabel *statusPanel(int index) const { return statusPanels[size_t(index)]; }
    int rowCreatingPort() const { return db.rowCreatingPort; }
    TimingCore &timing() { return core; }
    RacePage *racePage() const { return PAG_gara; }
    QTableView *lapGrid() const { return grids[0]; }
    LapTableModel *lapModel() const { return lapTable; }
    MasterLink *masterLink() const { return master; }

signals:
    // Every passing, after the timing core has handled it.
    void passingReceived(const DecoderEvent &passing);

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
    void UpdateColumnVisibility();
    void ShowLapCount();
    void ReloadLaps();

    TDataB &db;
    TDataNet &net;
    OperatorPrompts &prompts;
    StationClock clock;
    FormStateStore formState;
    TimingCore core;
    MasterLink *master = nullptr;
    std::array<std::unique_ptr<TDecoder>, Points> decoders;
    // Client station: the master's points and decoder family, for the columns.
    std::array<bool, Points> masterPorts{};
    int masterDecoderType = 0;
    bool startupFailed = false;
    bool shown = false;
    bool askBeforeClosing = true;
    bool memoryFullShown = false;

    QTabWidget *pages = nullptr;
    std::array<QTableView *, 6> grids{};
    LapTableModel *lapTable = nullptr;
    RacePage *PAG_gara = nullptr;
    std::array<ReceiverPanel *, Points> PAN_rx{};
    std::array<QLabel *, 6> statusPanels{};
    QLabel *LAB_ora = nullptr;
    QCheckBox *CHB_pagato = nullptr;
    QPushButton *BBT_setup = nullptr;
    QPushButton *BUT_cancella = nullptr;
    QTimer *Timer1 = nullptr;
};
