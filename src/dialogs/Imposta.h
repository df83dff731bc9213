#pragma once
// TFormImposta, the settings dialog: decoder family, the five detection
// points' ports (with the decoder search), printers, report folder, drivers
// archive or database server, master address, minimum lap time, track
// length, instance, language, the barcode scanner's port, the voice and the
// drivers' sheets at a session's end. OK checks
// every value and stores them, and the station uses at once what it can (it
// names for the operator what waits for the next start); the dialog closes
// with Accepted only when the decoders must be created again.

#include "print/ReportKind.h"
#include "decoders/DecoderEvent.h"
#include "decoders/DecoderTypes.h"
#include "dialogs/DiscoveryTree.h"
#include "dialogs/SettingsChoices.h"
#include "store/StationSettings.h"

#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <memory>

class OperatorPrompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class StationRuntime;
class TThSeriale;

// The report layouts the printing designer opens, by template.
Q_DECLARE_METATYPE(ReportKind)

struct ImpostaOptions {
    bool useKeychain = true; // see SecretStore
    // The reader that searches the network for decoders of a family, with
    // the dialog as its target; the default broadcasts as the decoders
    // expect. Tests point it at loopback.
    std::function<std::unique_ptr<TThSeriale>(int decoderType, DecoderEventTarget *target)> searchReader;
    // This PC's network adapters, for the reachability of found decoders.
    std::function<QList<NetworkAdapter>()> adapters = LocalAdapters;
};

class TFormImposta : public QDialog, public DecoderEventTarget {
    Q_OBJECT
public:
    TFormImposta(StationRuntime &runtime, OperatorPrompts &prompts, ImpostaOptions options = {},
                 QWidget *parent = nullptr);
    ~TFormImposta() override;

    void OnDiscovery(const DiscoveryList &lines) override;
    QObject *DecoderContext() override { return this; }

    static const std::array<const char *, DetectionPoints> X2Defaults;

    // --- controls, by their design names ---
    QLabel *LAB_tipo;
    QComboBox *CBX_transponder;
    std::array<QComboBox *, DetectionPoints> CBX_porta{};
    std::array<QLineEdit *, DetectionPoints> EDI_X2{};
    DiscoveryTree *TRV_trova;
    QLineEdit *EDI_prn, *EDI_prnTerm, *EDI_prnGara;
    QLineEdit *EDI_archivi;
    QRadioButton *RAB_locale, *RAB_remoto;
    QLineEdit *EDI_addrServer;
    QLineEdit *EDI_dbPassword;
    QLineEdit *EDI_stampe;
    QMenu *PopupMenu1;
    QLineEdit *EDI_master;
    QLineEdit *EDI_minimo, *EDI_massimo, *EDI_lunghezza, *EDI_istanza;
    QLineEdit *EDI_x2Password;
    QComboBox *CBX_lingua;
    QLabel *LAB_scanner;
    QPushButton *Button1;
    QCheckBox *CHB_voce;
    QLineEdit *EDI_voceEsclusi;
    QCheckBox *CHB_stampaFine;
    QPushButton *BBT_ok;

    // The message beside a field, empty when its value is fine.
    QString FieldProblem(QWidget *field) const;
    // The port box whose double click started the search in progress.
    int SearchingPoint() const { return searchPoint; }

    // Right button on Button1: the scanner port is given up after a question.
    void Button1MouseDown();

signals:
    // The printing designer opens a layout of the report folder now typed.
    void designReportRequested(ReportKind kind, const QString &folder);
    // The scanner's port was chosen or given up (0), already stored.
    void scannerPortChanged(int comNumber);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildWindow();
    void FormShow();
    void FormHide();
    void BBT_okClick();
    void CBX_transponderChange();
    void SelectStoredDecoder();
    void StationModeRule();
    void RAB_localeClick();
    void EDI_X2Change(int index);
    void EDI_prnClickBtn(QLineEdit *edit);
    void Button1Click();
    void ShowScannerPort();
    void CBX_portaDblClick(int index);
    void TRV_trovaDblClick();
    void FillPortBoxes();
    int SelectedDecoderType() const;
    PortChoice PortIn(int index) const;
    // The captions of the stored settings the station takes only at its
    // next start, where they differ from those it runs with.
    QStringList NeedRestart(const StationSettings &stored) const;
    // Marks or clears the message beside a field; true when it has one.
    bool SetProblem(QWidget *field, const QString &problem);
    QLabel *CaptionOf(QWidget *field) const;

    StationRuntime &runtime;
    OperatorPrompts &prompts;
    ImpostaOptions options;
    SettingsStore store;
    QStringList comPorts; // "%d;%s" of the ports present, while shown
    std::map<QWidget *, std::pair<QLabel *, QString>> captions; // field -> its label and caption
    std::map<QWidget *, QString> problems;
    std::map<int, std::unique_ptr<TThSeriale>> searchReaders; // by DecoderType, made at the first search
    int searchPoint = -1;
};
