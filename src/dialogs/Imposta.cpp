#include "dialogs/Imposta.h"

#include "decoders/ComPorts.h"
#include "decoders/Decoder.h"
#include "dialogs/OperatorPrompts.h"
#include "station/StationRuntime.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>

#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcImposta, "kestrino.settings")

const std::array<const char *, DetectionPoints> TFormImposta::X2Defaults{"SF", "I1", "I2", "PI", "PO"};

namespace {

const char *const portCaptions[] = {QT_TRANSLATE_NOOP("TFormImposta", "Porta 1 Traguardo"),
                                    QT_TRANSLATE_NOOP("TFormImposta", "Porta 2 Intermedio 1"),
                                    QT_TRANSLATE_NOOP("TFormImposta", "Porta 3 Intermedio 2"),
                                    QT_TRANSLATE_NOOP("TFormImposta", "Porta 4 Pit IN"),
                                    QT_TRANSLATE_NOOP("TFormImposta", "Porta 5 Pit OUT")};
const char *const languages[] = {"Italiano", "English"};

// Builds setting keys and object names alike. Arrays here count from 0 but the names from 1, so
// point 0 has the key "porta1".
QString Key(const char *stem, int k)
{
    return QLatin1String(stem) + QString::number(k);
}

// The number in a digits-only box; 0 when empty.
int NumberIn(const QLineEdit *edit)
{
    return edit->text().trimmed().toInt();
}

// The counterpart of NumberIn: 0 shows as an empty box, and an empty box reads back as 0.
QString NumberText(int value)
{
    return value == 0 ? QString() : QString::number(value);
}

} // namespace

TFormImposta::TFormImposta(StationRuntime &runtime, OperatorPrompts &prompts, ImpostaOptions options,
                           QWidget *parent)
    : QDialog(parent), runtime(runtime), prompts(prompts), options(std::move(options)),
      store(runtime.store().folders.config, this->options.useKeychain)
{
    if (!this->options.searchReader)
        this->options.searchReader = CreateSearchReader;
    BuildWindow();
    // The scanner's port is stored at once, and so is it used.
    connect(this, &TFormImposta::scannerPortChanged, &runtime, &StationRuntime::SetScannerPort);
}

TFormImposta::~TFormImposta()
{
    // The readers stop before the tree they deliver to goes.
    searchReaders.clear();
}

void TFormImposta::BuildWindow()
{
    setObjectName(QStringLiteral("FormImposta"));
    setWindowTitle(tr("Impostazioni programma"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(536, 478);
    // The layout is drawn in pixels for an 8-point face, like the station's
    // other fixed dialogs; a larger desktop font would cut the captions.
    QFont face = font();
    face.setPointSize(8);
    setFont(face);

    const auto label = [this](const QString &text, int left, int top) {
        auto *l = new QLabel(text, this);
        l->move(left, top);
        l->adjustSize();
        return l;
    };
    // A labelled field: its caption sits just above it and turns into the
    // field's message when the value is refused.
    const auto labelled = [&](QWidget *field, const QString &caption, int left, int top, int width) {
        field->setGeometry(left, top, width, 21);
        QLabel *l = label(caption, left, top - 15);
        l->setFixedWidth(width);
        captions[field] = {l, caption};
    };
    const auto edit = [&](const char *name, const QString &caption, int left, int top, int width, int maxLength = 0) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (maxLength)
            e->setMaxLength(maxLength);
        labelled(e, caption, left, top, width);
        return e;
    };

    // Left column: decoder and ports.
    LAB_tipo = label(tr("Tipo Decoder"), 6, 4);
    LAB_tipo->setObjectName(QStringLiteral("LAB_tipo"));
    QFont bold = LAB_tipo->font();
    bold.setBold(true);
    LAB_tipo->setFont(bold);
    LAB_tipo->adjustSize();
    CBX_transponder = new QComboBox(this);
    CBX_transponder->setObjectName(QStringLiteral("CBX_transponder"));
    CBX_transponder->setFont(bold);
    CBX_transponder->setGeometry(6, 20, 234, 21);
    for (const DecoderFamily &family : DecoderFamilies())
        CBX_transponder->addItem(tr(family.name), int(family.decoderType));
    connect(CBX_transponder, &QComboBox::currentIndexChanged, this, &TFormImposta::CBX_transponderChange);

    for (int i = 0; i < DetectionPoints; ++i) {
        const int top = 64 + 44 * i;
        auto *box = new QComboBox(this);
        box->setObjectName(Key("CBX_porta", i + 1));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->view()->setMinimumWidth(300);
        box->setToolTip(tr("Scegliere la porta o inserire l'indirizzo IP in formato x.x.x.x"));
        box->lineEdit()->installEventFilter(this);
        labelled(box, tr(portCaptions[i]), 6, top, 234);
        CBX_porta[size_t(i)] = box;
        auto *x2 = new QLineEdit(this);
        x2->setObjectName(Key("EDI_X2_", i + 1));
        x2->setMaxLength(12);
        x2->setGeometry(242, top, 33, 21);
        x2->setToolTip(tr("Nome del Decoder se di tipo X2"));
        connect(x2, &QLineEdit::textChanged, this, [this, i] { EDI_X2Change(i); });
        EDI_X2[size_t(i)] = x2;
    }

    const auto withButton = [this](QLineEdit *e, QStyle::StandardPixmap icon, auto handler) {
        QAction *button = e->addAction(style()->standardIcon(icon), QLineEdit::TrailingPosition);
        connect(button, &QAction::triggered, this, handler);
    };
    EDI_prn = edit("EDI_prn", tr("Stampante"), 6, 286, 269);
    EDI_prnTerm = edit("EDI_prnTerm", tr("Stampante Termica"), 6, 326, 269);
    EDI_prnGara = edit("EDI_prnGara", tr("Stampante Gara"), 6, 366, 269);
    for (QLineEdit *e : {EDI_prn, EDI_prnTerm, EDI_prnGara})
        withButton(e, QStyle::SP_FileDialogDetailedView, [this, e] { EDI_prnClickBtn(e); });

    TRV_trova = new DiscoveryTree(this);
    TRV_trova->setGeometry(6, 94, 269, 168);
    TRV_trova->hide();
    connect(TRV_trova, &QTreeWidget::itemDoubleClicked, this, &TFormImposta::TRV_trovaDblClick);

    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(280, 4, 4, 386);

    // Right column: archive, network, session values.
    EDI_archivi = edit("EDI_archivi", tr("Percorso Archivio Piloti"), 288, 20, 242);
    // Their captions end where the radio buttons begin.
    constexpr int besideRadio = 472 - 288 - 4;
    captions[EDI_archivi].first->setFixedWidth(besideRadio);
    EDI_archivi->setToolTip(tr("Percorso dell'archivio piloti di Vortak per il collegamento del transponder con il "
                               "nome del concorrente.\n\"Default\" per usare il percorso di  Vortak5"));
    withButton(EDI_archivi, QStyle::SP_DirOpenIcon, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Percorso Archivio Piloti"), EDI_archivi->text());
        if (!folder.isEmpty())
            EDI_archivi->setText(folder);
    });
    RAB_locale = new QRadioButton(tr("Attiva"), this);
    RAB_locale->setObjectName(QStringLiteral("RAB_locale"));
    RAB_locale->move(472, 2);
    EDI_addrServer = edit("EDI_addrServer", tr("Indirizzo Server Dati"), 288, 64, 242, 21);
    captions[EDI_addrServer].first->setFixedWidth(besideRadio);
    EDI_addrServer->setToolTip(tr("Indirizzo del server di Vortak per il collegamento del transponder con il nome "
                                  "del concorrente"));
    RAB_remoto = new QRadioButton(tr("Attiva"), this);
    RAB_remoto->setObjectName(QStringLiteral("RAB_remoto"));
    RAB_remoto->move(472, 46);
    for (QRadioButton *r : {RAB_locale, RAB_remoto}) {
        r->adjustSize();
        connect(r, &QRadioButton::toggled, this, &TFormImposta::RAB_localeClick);
    }

    EDI_stampe = edit("EDI_stampe", tr("Percorso Stampe"), 288, 108, 242);
    EDI_stampe->setToolTip(tr("Tasto destro per editare il layout"));
    withButton(EDI_stampe, QStyle::SP_DirOpenIcon, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Percorso Stampe"), EDI_stampe->text());
        if (!folder.isEmpty())
            EDI_stampe->setText(folder);
    });
    PopupMenu1 = new QMenu(this);
    const struct {
        const char *name;
        const char *caption;
        ReportKind layout;
    } layouts[] = {
        {"PersonalizzaStampa1", QT_TR_NOOP("Personalizza stampa Giri"), ReportKind::Giri},
        {"PersonalizzaStampaGiriContinuo1", QT_TR_NOOP("Personalizza stampa Giri Termica"), ReportKind::Termica},
        {"PersGara1", QT_TR_NOOP("Personalizza stampa Gara"), ReportKind::Gara},
        {"PersonalizzastampagiriMigliori1", QT_TR_NOOP("Personalizza stampa tempi Migliori"), ReportKind::Migliori},
        {"PersonalizzastampagiriOggi1", QT_TR_NOOP("Personalizza stampa Oggi"), ReportKind::Oggi},
        {"PersonalizzaStampaSessione1", QT_TR_NOOP("Personalizza stampa Sessione"), ReportKind::Sessione},
    };
    for (const auto &item : layouts) {
        QAction *a = PopupMenu1->addAction(tr(item.caption));
        a->setObjectName(QLatin1String(item.name));
        connect(a, &QAction::triggered, this,
                [this, layout = item.layout] { emit designReportRequested(layout, EDI_stampe->text()); });
    }
    EDI_stampe->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EDI_stampe, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(EDI_stampe->mapToGlobal(at)); });

    EDI_master = edit("EDI_master", tr("Indirizzo programma Master"), 288, 152, 242, 21);
    EDI_master->setToolTip(tr("Indirizzo IP del programma master in caso di funzionamento Client/Server"));
    EDI_master->hide();
    captions[EDI_master].first->hide();

    const auto digits = [this](QLineEdit *e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    };
    EDI_minimo = edit("EDI_minimo", tr("Tempo minimo"), 288, 196, 91, 2);
    EDI_minimo->setToolTip(tr("(sec) Tempo minimo sotto il quale il tempo non viene segnato"));
    EDI_lunghezza = edit("EDI_lunghezza", tr("Lunghezza m."), 439, 196, 91, 5);
    EDI_lunghezza->setToolTip(tr("Lunghezza in metri del circuito"));
    CBX_lingua = new QComboBox(this);
    CBX_lingua->setObjectName(QStringLiteral("CBX_lingua"));
    for (const char *language : languages)
        CBX_lingua->addItem(QLatin1String(language));
    labelled(CBX_lingua, tr("Lingua"), 288, 240, 137);
    EDI_istanza = edit("EDI_istanza", tr("Istanza"), 439, 240, 91, 2);
    EDI_istanza->setToolTip(tr("N. di istanza sul server nel caso di attivazioni multiple"));
    for (QLineEdit *e : {EDI_minimo, EDI_lunghezza, EDI_istanza})
        digits(e);
    EDI_massimo = edit("EDI_massimo", tr("Tempo massimo"), 288, 366, 91, 4);
    EDI_massimo->setToolTip(tr("(sec) Un giro di gara piu' lungo conta ma non e' giro migliore ed e' da verificare; "
                               "0 = nessun massimo"));
    digits(EDI_massimo);

    LAB_scanner = label(tr("Porta scanner:"), 288, 266);
    LAB_scanner->setObjectName(QStringLiteral("LAB_scanner"));
    Button1 = new QPushButton(tr("Configura Porta Scanner"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As wide as the column: "Configura Porta Scanner" is longer than its design width.
    Button1->setGeometry(288, 282, 242, 25);
    Button1->setToolTip(tr("Tasto destro per cancellare la porta"));
    Button1->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &TFormImposta::Button1Click);

    // Passwords go to the secret store, never to the settings file.
    EDI_dbPassword = edit("EDI_dbPassword", tr("Password Server Dati"), 288, 326, 117);
    EDI_x2Password = edit("EDI_x2Password", tr("Password X2"), 413, 326, 117);
    for (QLineEdit *e : {EDI_dbPassword, EDI_x2Password})
        e->setEchoMode(QLineEdit::Password);

    // Below both columns: the voice and the sheets at a session's end.
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(6, 394, 524, 4);
    CHB_voce = new QCheckBox(tr("Annunci vocali"), this);
    CHB_voce->setObjectName(QStringLiteral("CHB_voce"));
    CHB_voce->setGeometry(6, 418, 130, 21);
    CHB_voce->setToolTip(tr("Annuncia il miglior giro del giorno, l'ultimo giro, il vincitore e il podio"));
    EDI_voceEsclusi = edit("EDI_voceEsclusi", tr("Kart senza voce"), 140, 418, 135);
    EDI_voceEsclusi->setToolTip(tr("Numeri dei kart (o dei transponder) da non annunciare, separati da virgole"));
    EDI_voceEsclusi->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d ,;]*")), EDI_voceEsclusi));
    CHB_stampaFine = new QCheckBox(tr("Foglio a ogni pilota a fine sessione"), this);
    CHB_stampaFine->setObjectName(QStringLiteral("CHB_stampaFine"));
    CHB_stampaFine->setGeometry(288, 418, 242, 21);
    CHB_stampaFine->setToolTip(tr("Sulla stampante termica, alla fine di ogni gara"));

    BBT_ok = new QPushButton(tr("&Ok"), this);
    BBT_ok->setObjectName(QStringLiteral("BBT_ok"));
    BBT_ok->setGeometry(288, 448, 242, 25);
    BBT_ok->setDefault(true);
    BBT_ok->setToolTip(tr("Conferma"));
    connect(BBT_ok, &QPushButton::clicked, this, &TFormImposta::BBT_okClick);
}

// --- showing -------------------------------------------------------------------

void TFormImposta::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Filling the fields then would throw away what the operator has typed.
    if (!event->spontaneous())
        FormShow();
}

void TFormImposta::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Minimising must not close a search that is still open on the screen.
    if (!event->spontaneous())
        FormHide();
}

void TFormImposta::FormShow()
{
    const StationSettings &current = runtime.store().settings;
    const StationSettings stored = store.Load();
    for (auto &[field, problem] : problems)
        SetProblem(field, QString());
    ShowScannerPort();
    SelectStoredDecoder();

    // What waits for the next start shows as stored, the rest as it runs.
    EDI_archivi->setText(stored.pathDB);
    EDI_stampe->setText(current.pathStampe);
    (stored.ArchRemoto ? RAB_remoto : RAB_locale)->setChecked(true);
    RAB_localeClick();
    EDI_minimo->setText(NumberText(current.tMinimo));
    EDI_massimo->setText(NumberText(current.tMassimo));
    EDI_istanza->setText(NumberText(stored.istanza));
    EDI_lunghezza->setText(NumberText(current.lunghezza));
    // The whole "host[:port]": saving a box without the port would lose it.
    EDI_addrServer->setText(stored.addrServer);
    EDI_master->setText(current.addrMaster);
    CBX_lingua->setCurrentIndex(stored.lingua - 1);
    EDI_prn->setText(current.stampante);
    EDI_prnTerm->setText(current.stampanteT);
    EDI_prnGara->setText(current.stampanteGara);
    EDI_dbPassword->setText(stored.dbPassword);
    EDI_x2Password->setText(stored.x2Password);
    CHB_voce->setChecked(current.voce);
    EDI_voceEsclusi->setText(current.voceEsclusi);
    CHB_stampaFine->setChecked(current.stampaFine);
    for (int i = 0; i < DetectionPoints; ++i)
        EDI_X2[size_t(i)]->setText(store.ReadText(Key("dname", i + 1), QLatin1String(X2Defaults[size_t(i)])));
    FillPortBoxes();
    StationModeRule();
    BBT_ok->setFocus();
}

void TFormImposta::FillPortBoxes()
{
    comPorts.clear();
    for (QComboBox *box : CBX_porta)
        box->clear();
    // When the ports cannot be listed the boxes have no entries, but the stored values below are
    // still shown as text and so survive an OK.
    try {
        ListComPorts(comPorts);
        // The port number goes in as item data; findData below and PortIn both rely on it. Entries
        // without a ';' are left out.
        for (const QString &entry : comPorts)
            if (entry.contains(QLatin1Char(';')))
                for (QComboBox *box : CBX_porta)
                    box->addItem(EntryName(entry), EntryNumber(entry));
    } catch (const std::exception &e) {
        qCWarning(lcImposta) << "serial ports not listed:" << e.what();
        prompts.error(this, QStringLiteral("Error loading serial port"));
    }
    for (int i = 0; i < DetectionPoints; ++i) {
        QComboBox *box = CBX_porta[size_t(i)];
        const QString stored = store.ReadText(Key("porta", i + 1), QString());
        // A stored port number shows as its port's name; an address, or a
        // device path (a stable /dev/serial/by-id link), stays as typed.
        bool isNumber = false;
        const int number = stored.trimmed().toInt(&isNumber);
        // A stored "3" selects the row whose data is 3. If that port is not present now the result
        // is -1 and "3" itself is shown; 0 and addresses take the same way.
        const int listed = isNumber && number != 0 ? box->findData(number) : -1;
        // Comes before setEditText because selecting -1 empties the edit text.
        box->setCurrentIndex(listed);
        if (listed < 0)
            box->setEditText(stored);
    }
}

void TFormImposta::SelectStoredDecoder()
{
    const int stored = store.ReadInt(QStringLiteral("tipoTransp"), int(DefaultDecoderType));
    CBX_transponder->setCurrentIndex(CBX_transponder->findData(stored));
    CBX_transponderChange();
}

// 0 stands for no selection.
int TFormImposta::SelectedDecoderType() const
{
    return CBX_transponder->currentIndex() < 0 ? 0 : CBX_transponder->currentData().toInt();
}

void TFormImposta::CBX_transponderChange()
{
    // A family reached through the vendor SDK names a loop per point and
    // signs in to its server.
    const bool sdk = FamilyFor(SelectedDecoderType()).transports.has(DecoderTransport::Sdk);
    for (QLineEdit *e : EDI_X2)
        e->setVisible(sdk);
    EDI_x2Password->setVisible(sdk);
    captions[EDI_x2Password].first->setVisible(sdk);
    StationModeRule();
}

void TFormImposta::StationModeRule()
{
    if (!runtime.store().settings.client)
        return;
    // A client station times with its master's decoders.
    std::vector<QWidget *> hidden{LAB_tipo, CBX_transponder, EDI_minimo, EDI_massimo, EDI_x2Password};
    hidden.insert(hidden.end(), CBX_porta.begin(), CBX_porta.end());
    hidden.insert(hidden.end(), EDI_X2.begin(), EDI_X2.end());
    for (QWidget *w : hidden) {
        w->hide();
        if (QLabel *caption = CaptionOf(w))
            caption->hide();
    }
    EDI_master->show();
    captions[EDI_master].first->show();
}

// Works from RAB_locale alone, as the two buttons exclude each other. The instance number belongs
// to the data server, so it is hidden in local mode.
void TFormImposta::RAB_localeClick()
{
    const bool local = RAB_locale->isChecked();
    EDI_archivi->setEnabled(local);
    EDI_addrServer->setEnabled(!local);
    EDI_dbPassword->setEnabled(!local);
    EDI_istanza->setVisible(!local);
    captions[EDI_istanza].first->setVisible(!local);
}

void TFormImposta::EDI_X2Change(int index)
{
    QLineEdit *e = EDI_X2[size_t(index)];
    QPalette palette = e->palette();
    // textChanged is also sent for setText, so names filled in by FormShow get their colour in the
    // same way as typed ones.
    const bool isDefault = e->text() == QLatin1String(X2Defaults[size_t(index)]);
    palette.setColor(QPalette::Text, isDefault ? QColor(Qt::lightGray) : QColor(Qt::black));
    e->setPalette(palette);
}

void TFormImposta::FormHide()
{
    // The readers stay in searchReaders, so the next search with the same decoder type uses them
    // again.
    TRV_trova->hide();
    comPorts.clear();
}

// --- printers and scanner --------------------------------------------------------

void TFormImposta::EDI_prnClickBtn(QLineEdit *edit)
{
    // Opens on the printer named in the box, or on the default printer when no printer has that
    // name. Cancelling leaves the box as it was.
    const QPrinterInfo named = QPrinterInfo::printerInfo(edit->text());
    QPrinter printer(named.isNull() ? QPrinterInfo::defaultPrinter() : named);
    QPrintDialog setup(&printer, this);
    if (setup.exec() == QDialog::Accepted)
        edit->setText(printer.printerName());
}

void TFormImposta::ShowScannerPort()
{
    // Read back from the store instead of taken from the caller, so the label shows what has
    // really been kept.
    const int port = store.ReadInt(QStringLiteral("comScanner"), 0);
    LAB_scanner->setText(tr("Porta scanner:") + (port != 0 ? QStringLiteral(" COM%1").arg(port) : QStringLiteral(" -")));
    LAB_scanner->adjustSize();
}

void TFormImposta::Button1Click()
{
    QStringList present;
    ListComPorts(present);
    QStringList names;
    // `names` and `present` have the same order, so the position of the chosen name leads back to
    // its port below.
    for (const QString &entry : present)
        names << QStringLiteral("COM%1 - %2").arg(EntryNumber(entry)).arg(EntryName(entry));
    const int stored = store.ReadInt(QStringLiteral("comScanner"), 0);
    // When the stored port is not present, the first row is offered.
    int current = 0;
    for (int i = 0; i < present.size(); ++i)
        if (EntryNumber(present[i]) == stored)
            current = i;
    const std::optional<QString> chosen =
        prompts.chooseItem(this, tr("Configura Porta Scanner"), tr("Porta scanner:"), names, current);
    // An empty result means that nothing was chosen; a text that is not in the list would have no
    // port to go with it.
    if (!chosen || !names.contains(*chosen))
        return;
    const int port = EntryNumber(present[names.indexOf(*chosen)]);
    if (const SettingsWrite written = store.WriteInt(QStringLiteral("comScanner"), port); !written.ok())
        prompts.error(this, written.problem);
    ShowScannerPort();
    // The scanner changes at once; closing the dialog without OK does not take it back.
    emit scannerPortChanged(port);
}

void TFormImposta::Button1MouseDown()
{
    if (!prompts.confirm(this, tr("Confermi l'azzeramento della porta?")))
        return;
    // 0 stands for no scanner port, which ShowScannerPort writes as "-".
    if (const SettingsWrite written = store.WriteInt(QStringLiteral("comScanner"), 0); !written.ok())
        prompts.error(this, written.problem);
    ShowScannerPort();
    emit scannerPortChanged(0);
}

bool TFormImposta::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Button1 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        Button1MouseDown();
        // The press ends here, so the button does not react to it as well.
        return true;
    }
    // The double click is only watched and then passed on, so the line edit still handles it in
    // its usual way.
    if (event->type() == QEvent::MouseButtonDblClick)
        for (int i = 0; i < DetectionPoints; ++i)
            if (watched == CBX_porta[size_t(i)]->lineEdit())
                CBX_portaDblClick(i);
    return QDialog::eventFilter(watched, event);
}

// --- decoder search --------------------------------------------------------------

void TFormImposta::CBX_portaDblClick(int index)
{
    const int type = SelectedDecoderType();
    if (!FamilyFor(type).search)
        return;
    TRV_trova->Clear();
    TRV_trova->show();
    TRV_trova->raise();
    searchPoint = index;
    try {
        std::unique_ptr<TThSeriale> &reader = searchReaders[type];
        if (!reader)
            reader = options.searchReader(type, this);
        reader->StartDiscovery();
    } catch (const std::exception &e) {
        qCWarning(lcImposta) << "decoder search not started:" << e.what();
    }
}

void TFormImposta::OnDiscovery(const DiscoveryList &lines) { TRV_trova->AddDiscoveryList(lines, options.adapters()); }

void TFormImposta::TRV_trovaDblClick()
{
    // A found decoder's address goes into the port box the search began from.
    QTreeWidgetItem *item = TRV_trova->currentItem();
    // Only root lines carry a decoder, so a double click on a child such as the serial line climbs
    // to its root first.
    while (item && item->parent())
        item = item->parent();
    const TDatiTrova *found = TRV_trova->Decoder(item);
    // The address is empty until a network answer has come in, and a root without a MAC gives
    // null. In both cases the box keeps its value and the tree just closes.
    if (found && !found->address.isEmpty() && searchPoint >= 0) {
        QComboBox *box = CBX_porta[size_t(searchPoint)];
        // Drops a port chosen earlier; it also empties the edit text, so the address has to be set
        // afterwards.
        box->setCurrentIndex(-1);
        box->setEditText(found->address);
    }
    TRV_trova->hide();
}

// --- OK ----------------------------------------------------------------------------

QStringList TFormImposta::NeedRestart(const StationSettings &stored) const
{
    // The database, the drivers archive and the language are opened at
    // start: the station runs on with those of its start until the next.
    const StationSettings &running = runtime.store().settings;
    QStringList names;
    if (stored.ArchRemoto != running.ArchRemoto) {
        names << tr("Archivio locale o su server");
    } else if (stored.ArchRemoto) {
        if (stored.addrServer != running.addrServer)
            names << tr("Indirizzo Server Dati");
        if (stored.istanza != running.istanza)
            names << tr("Istanza");
        if (stored.dbPassword != running.dbPassword)
            names << tr("Password Server Dati");
    } else if (stored.pathDB != running.pathDB) {
        names << tr("Percorso Archivio Piloti");
    }
    if (stored.lingua != running.lingua)
        names << tr("Lingua");
    return names;
}

QLabel *TFormImposta::CaptionOf(QWidget *field) const
{
    const auto it = captions.find(field);
    return it == captions.end() ? nullptr : it->second.first;
}

// A field not yet checked and a field without a fault both give an empty text.
QString TFormImposta::FieldProblem(QWidget *field) const
{
    const auto it = problems.find(field);
    return it == problems.end() ? QString() : it->second;
}

// An empty problem puts the caption back. The result is true when there is a problem, so a caller
// can collect several fields in one flag.
bool TFormImposta::SetProblem(QWidget *field, const QString &problem)
{
    problems[field] = problem;
    if (QLabel *caption = CaptionOf(field)) {
        // The message takes the caption's place, just above the field.
        const QString text = problem.isEmpty() ? captions.at(field).second : problem;
        caption->setText(caption->fontMetrics().elidedText(text, Qt::ElideRight, caption->width()));
        // The label may show only the start of a long message; the tool tip holds all of it.
        caption->setToolTip(problem);
        caption->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("color: rgb(200,0,0)"));
    }
    return !problem.isEmpty();
}

// Searches by text because an editable box can keep its old index when something else is typed
// over it. After picking a listed port and typing an address, the search finds nothing and the
// choice is number 0 with the address as text.
PortChoice TFormImposta::PortIn(int index) const
{
    const QComboBox *box = CBX_porta[size_t(index)];
    const QString text = box->currentText();
    const int listed = box->findText(text, Qt::MatchExactly);
    return {listed >= 0 ? box->itemData(listed).toInt() : 0, text};
}

void TFormImposta::BBT_okClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TDataB &db = runtime.store();
    const bool client = db.settings.client;

    PortChoices ports;
    std::array<QString, DetectionPoints> storedPorts;
    bool refused = false;
    for (int i = 0; i < DetectionPoints; ++i) {
        ports[size_t(i)] = PortIn(i);
        storedPorts[size_t(i)] = store.ReadText(Key("porta", i + 1), QString());
        refused |= SetProblem(CBX_porta[size_t(i)],
                              client ? QString() : PortProblem(ports[size_t(i)], storedPorts[size_t(i)]));
    }
    refused |= SetProblem(EDI_addrServer, AddressProblem(EDI_addrServer->text(), RAB_remoto->isChecked()));
    refused |= SetProblem(EDI_master, AddressProblem(EDI_master->text(), client));
    if (refused)
        return; // nothing is stored until every value can be used

    const int decoderType = SelectedDecoderType();
    const int instance = NumberIn(EDI_istanza);
    const int length = NumberIn(EDI_lunghezza);
    const int minimum = ClampMinimumLap(NumberIn(EDI_minimo));
    const int maximum = ClampMaximumLap(NumberIn(EDI_massimo));
    const bool remote = RAB_remoto->isChecked();

    bool restart = !client && DecodersMustRestart(store.ReadInt(QStringLiteral("tipoTransp"), int(DefaultDecoderType)),
                                                  storedPorts, decoderType, ports);
    // A family reached through the vendor SDK signs in with the loops'
    // names and the password.
    if (!client && FamilyFor(decoderType).transports.has(DecoderTransport::Sdk)) {
        const StationSettings &running = db.settings;
        for (int i = 0; i < DetectionPoints; ++i)
            restart |= EDI_X2[size_t(i)]->text() != running.dname[size_t(i)];
        restart |= EDI_x2Password->text() != running.x2Password;
    }

    StationSettings s = store.Load();
    if (!client) {
        s.tipoTransp = decoderType;
        for (int i = 0; i < DetectionPoints; ++i) {
            s.porta[size_t(i)] = ports[size_t(i)].Setting();
            s.dname[size_t(i)] = EDI_X2[size_t(i)]->text();
        }
        s.tMinimo = minimum;
        s.tMassimo = maximum;
    }
    if (!remote)
        s.pathDB = EDI_archivi->text();
    s.ArchRemoto = remote;
    s.addrServer = EDI_addrServer->text().trimmed();
    s.istanza = instance;
    s.addrMaster = EDI_master->text().trimmed();
    s.lunghezza = length;
    s.stampante = EDI_prn->text();
    s.stampanteT = EDI_prnTerm->text();
    s.stampanteGara = EDI_prnGara->text();
    s.lingua = CBX_lingua->currentIndex() + 1;
    s.pathStampe = EDI_stampe->text();
    s.dbPassword = EDI_dbPassword->text();
    s.x2Password = EDI_x2Password->text();
    s.voce = CHB_voce->isChecked();
    s.voceEsclusi = EDI_voceEsclusi->text().simplified();
    s.stampaFine = CHB_stampaFine->isChecked();
    if (const SettingsWrite written = store.Save(s); !written.ok())
        prompts.error(this, written.problem);
    const QStringList atNextStart = NeedRestart(s);
    if (!atNextStart.isEmpty())
        prompts.information(this, tr("Riavviare il programma per attivare le nuove impostazioni:") +
                                      QLatin1String("\n- ") + atNextStart.join(QLatin1String("\n- ")));
    runtime.ApplySettings(s);
    done(restart ? QDialog::Accepted : QDialog::Rejected);
}
