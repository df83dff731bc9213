#pragma once
// The main window: it owns the decoder managers of the five detection points,
// receives every decoder event on the user-interface thread and routes it,
// and shuts the readers down in order when it closes.

#include "app/MainSettings.h"
#include "decoders/Decoder.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class OperatorPrompts;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTableView;
class QTimer;
class QAction;
class QPushButton;
class ReceiverPanel;

class TFormMain : public QMainWindow, public DecoderEventTarget {
    Q_OBJECT
public:
    static constexpr int Points = 5;

    TFormMain(std::function<MainSettings()> readSettings, OperatorPrompts &prompts, QWidget *parent = nullptr);
    ~TFormMain() override;

    void CreateDecoders();
    void OnDecoderMessage(int kind, const void *record) override;
    QObject *DecoderContext() override { return this; }

    // Closes the way the window's close does, without the question (SIGTERM).
    void CloseWithoutAsking();

    TDecoder *decoder(int point) const { return decoders[size_t(point - 1)].get(); }
    ReceiverPanel *receiverPanel(int point) const { return PAN_rx[size_t(point - 1)]; }
    QLabel *statusPanel(int index) const { return statusPanels[size_t(index)]; }
    int rowCreatingPort() const { return rowCreating; }
    QString clockText() const;

signals:
    // Every passing, synchronously, while its reader waits: the timing core
    // computes the lap here.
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

    std::function<MainSettings()> readSettings;
    MainSettings settings;
    OperatorPrompts &prompts;
    std::array<std::unique_ptr<TDecoder>, Points> decoders;
    int rowCreating = 1;
    bool startupFailed = false;
    bool shown = false;
    bool closing = false;
    bool askBeforeClosing = true;

    QTabWidget *pages = nullptr;
    std::array<QTableView *, 6> grids{};
    std::array<ReceiverPanel *, Points> PAN_rx{};
    std::array<QLabel *, 6> statusPanels{};
    QLabel *LAB_ora = nullptr;
    QLabel *LAB_stato = nullptr;
    QProgressBar *raceProgress = nullptr;
    QPushButton *BBT_setup = nullptr;
    QPushButton *BUT_cancella = nullptr;
    QAction *ACT_gara = nullptr;
    QTimer *Timer1 = nullptr;
};
