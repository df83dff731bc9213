// The settings dialog driven as the operator would, on a station of its own:
// values saved or refused with the field's message, the decoder restart
// decision, secrets kept out of the settings file, and the decoder search on
// loopback answered by the P3 simulator and a played MyWer decoder.

#include "app/AppStation.h"
#include "decoders/SerAMBrc3.h"
#include "decoders/SerMyWer.h"
#include "dialogs/Imposta.h"
#include "support/P3SimulatorProcess.h"
#include "support/PseudoTerminal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

namespace {

// The settings as the file holds them now.
SettingsStore Stored(const Station &s)
{
    // A new store is opened at each call, so the tests compare with what was saved and not with
    // values the dialog or the station still holds.
    return SettingsStore(s.db->folders.config, false);
}

// The raw text, for checks on what the file contains whatever the key. A file that can't be opened
// gives an empty text, in which nothing is found, so a check that something is absent should first
// make sure the text isn't empty.
QString FileText(const Station &s)
{
    QFile file(SettingsFilePath(s.db->folders.config));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Types into a box as the operator does, so the digit filter applies.
void Type(QWidget *field, const QString &text)
{
    // A combo box gets its text set in one go; only the line edits below receive single key
    // strokes.
    if (auto *box = qobject_cast<QComboBox *>(field)) {
        if (box->isEditable()) {
            // Drops the chosen item first, so the new text stands as typed and not as a change to
            // a list entry.
            box->setCurrentIndex(-1);
            box->setEditText(text);
        } else {
            // A fixed list is chosen from by the shown text. A text that isn't in the list gives
            // -1 and leaves nothing selected.
            box->setCurrentIndex(box->findText(text));
        }
        return;
    }
    // Anything that isn't a combo box must be a QLineEdit, as the cast isn't checked.
    auto *edit = qobject_cast<QLineEdit *>(field);
    edit->clear();
    // Each key passes the box's own filter and length limit, so "a1b" leaves "1" in a digits-only
    // box. An empty text sends no keys and leaves the box cleared, which is how a missing value is
    // tested.
    QTest::keyClicks(edit, text);
}

ImpostaOptions TestOptions()
{
    ImpostaOptions o;
    o.useKeychain = false;
    o.adapters = [] { return QList<NetworkAdapter>{{"127.0.0.1", "255.0.0.0"}}; };
    return o;
}

// A MyWer decoder on loopback: it answers the search datagram with its text.
struct PlayedMyWer {
    // The socket lives in the test's thread, so it answers only while that thread handles events,
    // as it does inside the QTRY waits.
    PlayedMyWer()
    {
        // Port 0 lets the system pick a free port; the test reads it back with localPort() and
        // passes it to the reader.
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                // The search datagram ends in a zero byte. The length 30 counts it in: 29
                // characters and the zero; without a length the QByteArray would stop before it.
                if (d.data() == QByteArray("W#@@@@MYWER@@@@DISCOVER@@@@##\0", 30))
                    socket.writeDatagram("MCI330 2.07 10.0.0.9", d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    QUdpSocket socket;
};

} // namespace

class TstSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void valuesSavedOrRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");  // the value in the file after OK
        QTest::addColumn<QString>("problem"); // part of the message beside the field; empty: saved
        QTest::newRow("decoder address") << "CBX_porta1" << "127.0.0.1:5403" << false << "porta1" << "127.0.0.1:5403" << "";
        QTest::newRow("decoder host name") << "CBX_porta2" << "decoder-1.track" << false << "porta2" << "decoder-1.track" << "";
        QTest::newRow("usb") << "CBX_porta1" << "usb" << false << "porta1" << "usb" << "";
        QTest::newRow("port not used") << "CBX_porta3" << "0" << false << "porta3" << "0" << "";
        QTest::newRow("pseudo-terminal path") << "CBX_porta1" << "PTY" << false << "porta1" << "PTY" << "";
        QTest::newRow("pseudo-terminal number") << "CBX_porta1" << "PTYNUMBER" << false << "porta1" << "PTYNUMBER" << "";
        QTest::newRow("address out of range") << "CBX_porta1" << "192.168.1.300" << false << "porta1" << "" << "indirizzo non valido";
        QTest::newRow("tcp port out of range") << "CBX_porta1" << "127.0.0.1:70000" << false << "porta1" << "" << "porta di rete non valida";
        QTest::newRow("absent serial number") << "CBX_porta4" << "198" << false << "porta4" << "" << "la porta 198 non esiste";
        QTest::newRow("absent device") << "CBX_porta5" << "/dev/ttyUSB97" << false << "porta5" << "" << "/dev/ttyUSB97 non esiste";
        QTest::newRow("server address") << "EDI_addrServer" << "db.track:5433" << true << "addrServer" << "db.track:5433" << "";
        QTest::newRow("server port zero") << "EDI_addrServer" << "127.0.0.1:0" << true << "addrServer" << "127.0.0.1" << "porta di rete non valida";
        QTest::newRow("server missing") << "EDI_addrServer" << "" << true << "addrServer" << "127.0.0.1" << "indirizzo mancante";
        QTest::newRow("server not parsed") << "EDI_addrServer" << "db..track" << true << "addrServer" << "127.0.0.1" << "indirizzo non valido";
        QTest::newRow("minimum") << "EDI_minimo" << "12" << false << "tMinimo" << "12" << "";
        QTest::newRow("minimum above 59") << "EDI_minimo" << "75" << false << "tMinimo" << "59" << "";
        QTest::newRow("letters in the minimum") << "EDI_minimo" << "a1b" << false << "tMinimo" << "1" << "";
        QTest::newRow("maximum") << "EDI_massimo" << "120" << false << "tMassimo" << "120" << "";
        QTest::newRow("maximum above an hour") << "EDI_massimo" << "9999" << false << "tMassimo" << "3600" << "";
        QTest::newRow("length") << "EDI_lunghezza" << "1234567" << false << "lunghezza" << "12345" << "";
        QTest::newRow("instance") << "EDI_istanza" << "7" << true << "istanza" << "7" << "";
        QTest::newRow("language") << "CBX_lingua" << "English" << false << "lingua" << "2" << "";
        QTest::newRow("printer") << "EDI_prn" << "Laser ufficio" << false << "stampante" << "Laser ufficio" << "";
        QTest::newRow("report folder") << "EDI_stampe" << "/srv/layouts" << false << "pathStampe" << "/srv/layouts" << "";
    }
    void valuesSavedOrRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, remote);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, problem);
        PseudoTerminal pty;
        const auto placeholders = [&](QString text) {
            return text.replace("PTYNUMBER", QString::number(pty.comNumber())).replace("PTY", pty.slavePath());
        };
        Station s;
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        dialog.show();
        auto *control = dialog.findChild<QWidget *>(field);
        QVERIFY(control);
        (remote ? dialog.RAB_remoto : dialog.RAB_locale)->setChecked(true);
        const QString before = Stored(s).ReadText(key, "127.0.0.1");
        Type(control, placeholders(typed));
        QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
        if (problem.isEmpty()) {
            QVERIFY2(dialog.FieldProblem(control).isEmpty(), qPrintable(dialog.FieldProblem(control)));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(Stored(s).ReadText(key, QString()), placeholders(stored));
        } else {
            QVERIFY2(dialog.FieldProblem(control).contains(problem), qPrintable(dialog.FieldProblem(control)));
            QVERIFY(dialog.isVisible()); // the operator mends the value
            QCOMPARE(Stored(s).ReadText(key, "127.0.0.1"), before);
            QVERIFY(!FileText(s).contains("ArchRemoto")); // nothing at all was stored
        }
        QVERIFY(s.prompts.errors.isEmpty());
    }

    void restartDecision_data()
    {
        QTest::addColumn<int>("storedType");
        QTest::addColumn<QString>("storedPort");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("restart");
        QTest::newRow("nothing changed") << 4 << "127.0.0.1" << "" << "" << false;
        QTest::newRow("printers only") << 4 << "127.0.0.1" << "EDI_prnTerm" << "Termica 2" << false;
        QTest::newRow("report path only") << 4 << "127.0.0.1" << "EDI_stampe" << "/srv/r" << false;
        QTest::newRow("one digit of the address") << 4 << "127.0.0.1" << "CBX_porta1" << "127.0.0.2" << true;
        QTest::newRow("another family") << 4 << "127.0.0.1" << "CBX_transponder" << "AMB20" << true;
        QTest::newRow("absent port kept") << 4 << "97" << "" << "" << false;
        QTest::newRow("device path kept") << 4 << "PTY" << "" << "" << false;
        QTest::newRow("X2 name only") << 4 << "127.0.0.1" << "EDI_X2_1" << "ARR" << false;
        // The X2 readers log in with their names and the password.
        QTest::newRow("X2 name of an X2 system") << 6 << "127.0.0.1" << "EDI_X2_1" << "ARR" << true;
        QTest::newRow("X2 password of an X2 system") << 6 << "127.0.0.1" << "EDI_x2Password" << "other" << true;
    }
    void restartDecision()
    {
        QFETCH(int, storedType);
        QFETCH(QString, storedPort);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, restart);
        PseudoTerminal pty;
        storedPort.replace("PTY", pty.slavePath());
        Station s({}, [&](SettingsStore &settings) {
            settings.WriteText("porta1", storedPort);
            settings.WriteInt("tipoTransp", storedType);
        });
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        dialog.show();
        // A stored number without its port stays as the number.
        QCOMPARE(dialog.CBX_porta[0]->currentText(), storedPort);
        if (!field.isEmpty())
            Type(dialog.findChild<QWidget *>(field), typed);
        QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result() == QDialog::Accepted, restart);
        if (field == "CBX_porta1")
            QCOMPARE(Stored(s).ReadText("porta1", {}), typed);
        else
            QCOMPARE(Stored(s).ReadText("porta1", {}), storedPort);
        if (!field.isEmpty() && field != "CBX_transponder" && field != "CBX_porta1" && field != "EDI_x2Password")
            QVERIFY(FileText(s).contains(typed));
        // The running station uses what was stored.
        QCOMPARE(s.db->settings.porta[0], Stored(s).ReadText("porta1", {}));
    }

    // The voice and the sheets at a session's end are off until the
    // operator turns them on; the running station takes them at once.
    void voiceAndSheetOptions()
    {
        Station s;
        QVERIFY(s.db);
        {
            TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
            dialog.show();
            QVERIFY(!dialog.CHB_voce->isChecked());
            QVERIFY(!dialog.CHB_stampaFine->isChecked());
            QVERIFY(dialog.EDI_voceEsclusi->text().isEmpty());
            dialog.CHB_voce->click();
            dialog.CHB_stampaFine->click();
            Type(dialog.EDI_voceEsclusi, "12, x15");
            QCOMPARE(dialog.EDI_voceEsclusi->text(), QString("12, 15")); // numbers and separators only
            QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
        }
        QVERIFY(s.prompts.infos.isEmpty()); // nothing waits for a restart
        const StationSettings stored = Stored(s).Load();
        QVERIFY(stored.voce);
        QVERIFY(stored.stampaFine);
        QCOMPARE(stored.voceEsclusi, QString("12, 15"));
        QVERIFY(s.db->settings.voce);
        QVERIFY(s.db->settings.stampaFine);
        QCOMPARE(s.db->settings.voceEsclusi, QString("12, 15"));
        TFormImposta again(*s.runtime, s.prompts, TestOptions());
        again.show();
        QVERIFY(again.CHB_voce->isChecked());
        QCOMPARE(again.EDI_voceEsclusi->text(), QString("12, 15"));
    }

    void languageAndInstanceRoundTrip()
    {
        Station s;
        QVERIFY(s.db);
        {
            TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
            dialog.show();
            QCOMPARE(dialog.CBX_lingua->currentText(), QString("Italiano"));
            QVERIFY(dialog.EDI_istanza->text().isEmpty()); // 0 shows as an empty box
            dialog.RAB_remoto->setChecked(true);
            Type(dialog.EDI_istanza, "12");
            Type(dialog.CBX_lingua, "English");
            QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
            // The database and the language are opened at start: one notice
            // names both.
            QCOMPARE(s.prompts.infos, QStringList{"Riavviare il programma per attivare le nuove impostazioni:\n"
                                                  "- Archivio locale o su server\n- Lingua"});
        }
        QCOMPARE(Stored(s).Load().lingua, 2);
        QCOMPARE(Stored(s).Load().istanza, 12);
        QVERIFY(Stored(s).Load().ArchRemoto);
        TFormImposta again(*s.runtime, s.prompts, TestOptions());
        again.show();
        QCOMPARE(again.CBX_lingua->currentText(), QString("English"));
        QCOMPARE(again.EDI_istanza->text(), QString("12"));
        QVERIFY(again.EDI_istanza->isVisible());
        QVERIFY(again.RAB_remoto->isChecked());
        QVERIFY(again.EDI_addrServer->isEnabled());
        QVERIFY(!again.EDI_archivi->isEnabled());
    }

    // What the station opened at its start waits for the next one; OK names
    // it, and the dialog shown again keeps the stored value.
    void restartNotice_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice"); // empty: nothing waits
        QTest::newRow("drivers archive") << "EDI_archivi" << "/srv/archivio" << "- Percorso Archivio Piloti";
        QTest::newRow("database server") << "RAB_remoto" << "" << "- Archivio locale o su server";
        QTest::newRow("language") << "CBX_lingua" << "English" << "- Lingua";
        QTest::newRow("minimum lap time") << "EDI_minimo" << "12" << "";
        QTest::newRow("maximum lap time") << "EDI_massimo" << "120" << "";
        QTest::newRow("track length") << "EDI_lunghezza" << "900" << "";
        QTest::newRow("report folder") << "EDI_stampe" << "/srv/r" << "";
        QTest::newRow("printer") << "EDI_prnGara" << "Gara 2" << "";
        QTest::newRow("decoder port") << "CBX_porta1" << "127.0.0.2" << "";
    }
    void restartNotice()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        Station s;
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        for (int round = 0; round < 2; ++round) {
            dialog.show();
            QWidget *control = dialog.findChild<QWidget *>(field);
            QVERIFY(control);
            if (round == 0) {
                if (auto *radio = qobject_cast<QRadioButton *>(control))
                    radio->setChecked(true);
                else
                    Type(control, typed);
            } else if (!qobject_cast<QRadioButton *>(control)) {
                QCOMPARE(qobject_cast<QComboBox *>(control) ? qobject_cast<QComboBox *>(control)->currentText()
                                                            : qobject_cast<QLineEdit *>(control)->text(),
                         typed);
            } else {
                QVERIFY(qobject_cast<QRadioButton *>(control)->isChecked());
            }
            QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
            // Until the restart every OK says it again.
            QCOMPARE(s.prompts.infos,
                     notice.isEmpty()
                         ? QStringList{}
                         : QStringList(round + 1, "Riavviare il programma per attivare le nuove impostazioni:\n" + notice));
        }
    }

    void secretsNeverInTheFile()
    {
        // Family 6 is X2; its password box is shown for that family, and the test needs it visible
        // to type into it.
        Station s({}, [](SettingsStore &settings) { settings.WriteInt("tipoTransp", 6); });
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        dialog.show();
        QVERIFY(dialog.EDI_x2Password->isVisible());
        dialog.RAB_remoto->setChecked(true);
        // The semicolon checks that the password comes back whole and isn't cut at a character
        // that often separates values.
        Type(dialog.EDI_dbPassword, "db-S3cret;x");
        Type(dialog.EDI_x2Password, "x2-S3cret");
        QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        const QString file = FileText(s);
        // Must come before the next check, which an empty text would pass without proving
        // anything.
        QVERIFY(!file.isEmpty());
        // Both passwords contain this part, so one search covers both.
        QVERIFY(!file.contains("S3cret"));
        // The passwords are missing from the file as plain text, yet a newly opened store gives
        // both back unchanged.
        const StationSettings loaded = Stored(s).Load();
        QCOMPARE(loaded.dbPassword, QString("db-S3cret;x"));
        QCOMPARE(loaded.x2Password, QString("x2-S3cret"));
    }

    void x2NamesOnlyForX2()
    {
        Station s;
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        dialog.show();
        QVERIFY(!dialog.EDI_X2[0]->isVisible());
        // Choosing the family shows the name boxes at once, before OK.
        Type(dialog.CBX_transponder, "MyLAPS X2");
        QVERIFY(dialog.EDI_X2[0]->isVisible());
        QCOMPARE(dialog.EDI_X2[2]->text(), QString("I2"));
        // Grey marks a name that is still the default; typing a name of one's own turns it black,
        // as checked after the next step.
        QCOMPARE(dialog.EDI_X2[2]->palette().color(QPalette::Text), QColor(Qt::lightGray));
        Type(dialog.EDI_X2[2], "I2b");
        QCOMPARE(dialog.EDI_X2[2]->palette().color(QPalette::Text), QColor(Qt::black));
        QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted)); // another family
        // The boxes count from 0 and the stored keys from 1, so box 2 is saved as dname3.
        QCOMPARE(Stored(s).ReadText("dname3", {}), QString("I2b"));
        QCOMPARE(Stored(s).ReadInt("tipoTransp", 0), 6);
    }

    void decoderListOrder()
    {
        Station s;
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        QStringList shown;
        // Each entry carries its family number as item data, the number kept in tipoTransp. The
        // list isn't in number order, 5 stands at index 3 and 4 at index 4, so an index must never
        // be taken for the family.
        for (int i = 0; i < dialog.CBX_transponder->count(); ++i)
            shown << QString::number(dialog.CBX_transponder->itemData(i).toInt());
        QCOMPARE(shown.join(','), QString("1,2,3,5,4,6,7,8"));
        dialog.show();
        // A station with no family stored starts on this entry.
        QCOMPARE(dialog.CBX_transponder->currentText(), QString("Compatibile no timer"));
    }

    void clientStationShowsTheMaster()
    {
        Station s({}, [](SettingsStore &settings) {
            settings.WriteBool("client", true);
            settings.WriteText("addrMaster", "127.0.0.1");
        });
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        dialog.show();
        QVERIFY(dialog.EDI_master->isVisible());
        QVERIFY(!dialog.CBX_porta[0]->isVisible());
        QVERIFY(!dialog.CBX_transponder->isVisible());
        QVERIFY(!dialog.EDI_minimo->isVisible());
        Type(dialog.EDI_master, "127.0.0.1:99999");
        QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
        QVERIFY(dialog.FieldProblem(dialog.EDI_master).contains("porta di rete non valida"));
        Type(dialog.EDI_master, "127.0.0.5");
        QTest::mouseClick(dialog.BBT_ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected)); // a client has no decoders to restart
        QCOMPARE(Stored(s).ReadText("addrMaster", {}), QString("127.0.0.5"));
        // The link follows the new master at once: no restart to ask for.
        QCOMPARE(s.db->settings.addrMaster, QString("127.0.0.5"));
        QVERIFY(s.prompts.infos.isEmpty());
    }

    void scannerPortGivenUp()
    {
        Station s({}, [](SettingsStore &settings) { settings.WriteInt("comScanner", 4); });
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        // The spy is connected before the first click, so its count at the end also covers the
        // click that was answered with no.
        QSignalSpy changed(&dialog, &TFormImposta::scannerPortChanged);
        dialog.show();
        QCOMPARE(dialog.LAB_scanner->text(), QString("Porta scanner: COM4"));
        // The answer the operator would give to the question; with no, the stored port must stay
        // 4.
        s.prompts.answer = false;
        QTest::mouseClick(dialog.Button1, Qt::RightButton);
        QCOMPARE(Stored(s).ReadInt("comScanner", -1), 4);
        s.prompts.answer = true;
        QTest::mouseClick(dialog.Button1, Qt::RightButton);
        QCOMPARE(s.prompts.questions.last(), QString("Confermi l'azzeramento della porta?"));
        // Stored at once, without OK.
        QCOMPARE(Stored(s).ReadInt("comScanner", -1), 0);
        QCOMPARE(dialog.LAB_scanner->text(), QString("Porta scanner: -"));
        // Two clicks but one signal: only the confirmed one tells the others, and it carries the
        // new port number, 0.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), 0);
    }

    void layoutDesignerAsked()
    {
        Station s;
        QVERIFY(s.db);
        TFormImposta dialog(*s.runtime, s.prompts, TestOptions());
        QSignalSpy asked(&dialog, &TFormImposta::designReportRequested);
        dialog.show();
        Type(dialog.EDI_stampe, "/srv/typed");
        const QList<QAction *> items = dialog.PopupMenu1->actions();
        QCOMPARE(items.size(), 6);
        items.at(2)->trigger();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).value<ReportKind>(), ReportKind::Gara);
        QCOMPARE(asked.first().at(1).toString(), QString("/srv/typed"));
    }

    void searchShowsTheP3Simulator()
    {
        // Search port 0 leaves the choice of a free port to the simulator; searchPort is the
        // number it reports, and the check below stops the test if there is none.
        P3SimulatorProcess sim({"--search-port", "0", "--wait-start", "--status-ms", "0"});
        QVERIFY(sim.searchPort);
        Station s({}, [](SettingsStore &settings) { settings.WriteInt("tipoTransp", 4); });
        QVERIFY(s.db);
        ImpostaOptions options = TestOptions();
        // Counts the readers made, to show at the end that two searches share one.
        int made = 0;
        // Stands in for the dialog's own way of making a reader, to aim the search at the
        // simulator on loopback. The lambda holds made and sim by reference; both are declared
        // before the dialog and so outlive it.
        options.searchReader = [&](int type, DecoderEventTarget *target) -> std::unique_ptr<TThSeriale> {
            ++made;
            auto reader = std::make_unique<TThSerAMBrc3>(type, 0, QString(),
                                                         SearchTarget{QHostAddress::LocalHost, sim.searchPort, 0});
            reader->SetTargetWindow(target);
            reader->Launch();
            return reader;
        };
        TFormImposta dialog(*s.runtime, s.prompts, options);
        dialog.show();
        // A double click in a port box starts the search. The dialog remembers which box it was,
        // here the third, because the chosen address goes back there.
        QTest::mouseDClick(dialog.CBX_porta[2]->lineEdit(), Qt::LeftButton);
        QVERIFY(dialog.TRV_trova->isVisible());
        // The answers come from another process by way of the reader, hence the long limit; the
        // wait ends as soon as the root is there.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.TRV_trova->topLevelItemCount(), 1, 10000);
        QTreeWidgetItem *root = dialog.TRV_trova->topLevelItem(0);
        QCOMPARE(root->data(0, DiscoveryTree::LineRole).toString(),
                 QString("<BODY bgcolor=\"clLime\" bgcolorto=\"clGreen\" dir=\"v\"><B>\"P3 simulator\"</B> - IP:127.0.0.1"));
        // Three identity lines, two name lines and three network lines. This is checked without a
        // further wait, so all three answers have to be in the tree when its root appears.
        QCOMPARE(root->childCount(), 8);
        QCOMPARE(root->child(3)->text(0), QString("Name: \t\t\"Kestrino sim\""));

        // Choosing the decoder fills the port box the search began from.
        dialog.TRV_trova->setCurrentItem(root->child(0));
        // A line below the root is chosen, not the root itself: the address is that of the decoder
        // the line belongs to. The signal is emitted directly in place of a real double click.
        emit dialog.TRV_trova->itemDoubleClicked(root->child(0), 0);
        QVERIFY(!dialog.TRV_trova->isVisible());
        QCOMPARE(dialog.CBX_porta[2]->currentText(), QString("127.0.0.1"));

        // A second search starts from an empty tree, on the same reader.
        QTest::mouseDClick(dialog.CBX_porta[0]->lineEdit(), Qt::LeftButton);
        // Checked right after the click, before the test handles events again: the tree is emptied
        // by the start of the search and not by the first new answer.
        QCOMPARE(dialog.TRV_trova->topLevelItemCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.TRV_trova->topLevelItemCount(), 1, 10000);
        // The second search used the first reader again.
        QCOMPARE(made, 1);
    }

    void searchShowsAMyWerDecoder()
    {
        PlayedMyWer decoder;
        Station s({}, [](SettingsStore &settings) { settings.WriteInt("tipoTransp", 8); });
        QVERIFY(s.db);
        ImpostaOptions options = TestOptions();
        options.searchReader = [&](int type, DecoderEventTarget *target) -> std::unique_ptr<TThSeriale> {
            auto reader = std::make_unique<TThSerMyWer>(type, 0, QString());
            // The port is read when the dialog asks for a reader; the played decoder was bound
            // when it was built, so the number is known by then.
            reader->SetSearchTarget({QHostAddress::LocalHost, decoder.socket.localPort(), 0});
            reader->Launch();
            reader->SetTargetWindow(target);
            return reader;
        };
        TFormImposta dialog(*s.runtime, s.prompts, options);
        dialog.show();
        QTest::mouseDClick(dialog.CBX_porta[0]->lineEdit(), Qt::LeftButton);
        // This wait also runs the played decoder, whose socket is served by the same event loop; a
        // blocking wait would keep it from answering.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.TRV_trova->topLevelItemCount(), 1, 10000);
        // An answer without a MAC item becomes a root of its own and shows the text as received.
        QCOMPARE(dialog.TRV_trova->topLevelItem(0)->text(0), QString("MCI330 2.07 10.0.0.9"));
    }

    void searchOnlyForNetworkFamilies()
    {
        Station s; // compatible no-timer
        QVERIFY(s.db);
        ImpostaOptions options = TestOptions();
        // Must not be called at all: qFatal ends the test program. It never returns, which is why
        // the lambda needs no return statement.
        options.searchReader = [](int, DecoderEventTarget *) -> std::unique_ptr<TThSeriale> {
            qFatal("no search for this family");
        };
        TFormImposta dialog(*s.runtime, s.prompts, options);
        dialog.show();
        QTest::mouseDClick(dialog.CBX_porta[0]->lineEdit(), Qt::LeftButton);
        // The double click does nothing for a family that isn't searched for: the tree stays
        // hidden and no reader is made.
        QVERIFY(!dialog.TRV_trova->isVisible());
    }
};

QTEST_MAIN(TstSettingsDialog)
#include "tst_settingsdialog.moc"
