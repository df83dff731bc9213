// The receiver panels of the main window, fed by real readers: the values a
// status shows, the noise colours, the "?" of a decoder that lost its
// initialisation and the session restart it gets, and the receiver settings
// asked for by a right click.

#include "AppStation.h"
#include "app/Main.h"
#include "app/ReceiverPanel.h"
#include "support/LogCapture.h"
#include "support/P3SimulatorProcess.h"
#include "support/PassingCounts.h"
#include "support/PseudoTerminal.h"
#include "support/ScriptedDecoder.h"

#include "codec/MyWerFrame.h"

#include "dialogs/Imposta.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

Status OnlineStatus(int point, int noise, float temperature = -1.0f, float volts = -1.0f)
{
    return Status{.point = point, .online = true, .noise = noise, .inputVolt = volts, .temperature = temperature};
}

// A frame of an MCI 330 of the given type and length, its checksum left 0
// (the station does not check it).
QByteArray MyWerAnswer(uint8_t type, const QByteArray &body, int length)
{
    // The frame starts with 0, the type and 0, and then the body. Zeros fill it up to length - 6,
    // leaving room for the four checksum bytes and CR LF. "MCI330 2.07" has 11 bytes, so 3 + 11 =
    // 14 = 20 - 6 and needs no filling. A body that is too long is cut, so the total is still the
    // length asked for.
    const QByteArray f = QByteArray(1, '\0') + char(type) + '\0' + body;
    return f.leftJustified(length - 6, '\0', true) + QByteArray(4, '\0') + "\r\n";
}

QByteArray MyWerDateTime(const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    QByteArray body;
    // The year goes out as two digits and the milliseconds as two bytes, high byte first: 999
    // becomes 3 and 231, as 3 * 256 + 231 = 999. The zeros hold the places of bytes these tests
    // don't fill.
    for (int v : {d.year() % 100, d.month(), d.day(), 0, t.hour(), t.minute(), t.second(), 0, 0, t.msec() >> 8,
                  t.msec() & 0xFF})
        body.append(char(v));
    return MyWerAnswer(133, body, 20);
}

} // namespace

class TstReceiverPanels : public QObject {
    Q_OBJECT
private slots:
    void statusValues_data()
    {
        QTest::addColumn<int>("noise");
        QTest::addColumn<float>("temperature");
        QTest::addColumn<float>("volts");
        QTest::addColumn<QString>("noiseText");
        QTest::addColumn<QString>("colour"); // "" transparent, else the background
        QTest::addColumn<QString>("tempText");
        QTest::addColumn<QString>("voltText");
        QTest::newRow("quiet") << 10 << 21.6f << 12.5f << "10" << "" << "22°" << "12.5 V";
        QTest::newRow("just below raised") << 29 << 0.0f << 9.0f << "29" << "" << "0°" << " 9.0 V";
        QTest::newRow("raised from 30") << 30 << -1.0f << -1.0f << "30" << "#ff8040" << "-" << "-";
        QTest::newRow("raised") << 45 << 5.0f << 0.0f << "45" << "#ff8040" << "5°" << " 0.0 V";
        QTest::newRow("raised up to 99") << 99 << 5.0f << 0.0f << "99" << "#ff8040" << "5°" << " 0.0 V";
        QTest::newRow("high from 100") << 100 << 5.0f << 0.0f << "100" << "#ff0000" << "5°" << " 0.0 V";
        QTest::newRow("high") << 150 << 5.0f << 0.0f << "150" << "#ff0000" << "5°" << " 0.0 V";
        QTest::newRow("not reported") << -1 << -1.0f << -1.0f << "-" << "" << "-" << "-";
    }
    void statusValues()
    {
        QFETCH(int, noise);
        QFETCH(float, temperature);
        QFETCH(float, volts);
        QFETCH(QString, noiseText);
        QFETCH(QString, colour);
        QFETCH(QString, tempText);
        QFETCH(QString, voltText);
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        finish.write("@12\r\n"); // the decoder speaks: online
        ReceiverPanel *panel = main.receiverPanel(1);
        QTRY_COMPARE(panel->LAB_transp->text(), QString("12"));
        // A high noise first: the colour must also go away again.
        panel->ShowDecoderStatus(OnlineStatus(1, 500));
        panel->ShowDecoderStatus(OnlineStatus(1, noise, temperature, volts));
        QCOMPARE(panel->LAB_noise->text(), noiseText);
        QCOMPARE(panel->LAB_noise->autoFillBackground(), !colour.isEmpty());
        if (!colour.isEmpty())
            QCOMPARE(panel->LAB_noise->palette().color(QPalette::Window).name(), colour);
        QCOMPARE(panel->LAB_temp->text(), tempText);
        QCOMPARE(panel->LAB_input->text(), voltText);
        QCOMPARE(panel->LAB_transp->text(), QString("12"));
    }

    void hiddenUntilTheFirstStatus()
    {
        PseudoTerminal finish, pitIn;
        Station s({{1, finish.slavePath()}, {4, pitIn.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        QVERIFY(main.receiverPanel(1)->isVisible()); // the finish line shows its port at once
        QVERIFY(!main.receiverPanel(4)->isVisible());
        QVERIFY(!main.receiverPanel(2)->isVisible());
        QCOMPARE(main.receiverPanel(4)->LAB_addr->text(), QString("Com: %1").arg(pitIn.comNumber()));
        pitIn.write("@7\r\n");
        QTRY_VERIFY(s.runtime->decoder(4)->IsOnline());
        main.receiverPanel(4)->ShowDecoderStatus(OnlineStatus(4, 3));
        QVERIFY(main.receiverPanel(4)->isVisible());
        // A point without a decoder never shows.
        main.receiverPanel(2)->ShowDecoderStatus(OnlineStatus(2, 3));
        QVERIFY(!main.receiverPanel(2)->isVisible());
    }

    void gpsSatellites()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        finish.write("@12\r\n");
        QTRY_VERIFY(s.runtime->decoder(1)->IsOnline());
        ReceiverPanel *panel = main.receiverPanel(1);
        QVERIFY(!panel->Image->isVisible());
        Status gps = OnlineStatus(1, 3);
        gps.gpsSync = true;
        gps.satellites = 7;
        panel->ShowDecoderStatus(gps);
        QVERIFY(panel->Image->isVisible());
        QCOMPARE(panel->Image->toolTip(), QString("Sat: 7"));
        panel->ShowDecoderStatus(OnlineStatus(1, 3));
        QVERIFY(!panel->Image->isVisible());

        main.ResetReceiverPanels();
        for (QLabel *l : {panel->LAB_noise, panel->LAB_temp, panel->LAB_input, panel->LAB_transp, panel->LAB_addr})
            QCOMPARE(l->text(), QString("-"));
        QVERIFY(panel->toolTip().isEmpty());
    }

    void uninitialisedP3RestartsItsSession()
    {
        // A P3 decoder that leaves the time request unanswered talks but
        // is not ready: "?" and a new session at each status.
        P3SimulatorProcess sim({"--hold-time", "--wait-start", "--status-ms", "0"});
        QVERIFY(sim.tcpPort);
        Station s({{1, sim.Address()}}, [](SettingsStore &settings) { settings.WriteInt("tipoTransp", 4); });
        QVERIFY(s.db);
        LogCapture log("kestrino.station");
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        TDecoder *d = s.runtime->decoder(1);
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(!d->GetDecoderInfo().isEmpty(), 10000);
        // Its initialisation and first session start, beside this thread,
        // gave up waiting for the time.
        QTRY_VERIFY_WITH_TIMEOUT(!d->Busy(), 10000);
        QVERIFY(!d->IsReady());
        ReceiverPanel *panel = main.receiverPanel(1);
        sim.Command("status");
        QVERIFY(log.waitFor(QRegularExpression("point 1 is not initialised: its session starts again"), 1, 10000));
        QCOMPARE(panel->LAB_noise->text(), QString("?"));
        QCOMPARE(panel->LAB_temp->text(), QString("?"));
        QCOMPARE(panel->LAB_input->text(), QString("?"));
        QVERIFY(!panel->LAB_noise->autoFillBackground());
        QCOMPARE(panel->toolTip(), d->GetDecoderInfo());

        // Once the decoder answers, its values show.
        sim.Command("time");
        sim.Command("status");
        QTRY_VERIFY_WITH_TIMEOUT(d->IsReady(), 10000);
        sim.Command("status");
        QTRY_COMPARE_WITH_TIMEOUT(panel->LAB_noise->text(), QString("30"), 10000);
        QCOMPARE(panel->LAB_noise->palette().color(QPalette::Window), ReceiverPanel::PAN_orange);
    }

    void rightClickSetsTheMyWerReceiver_data()
    {
        QTest::addColumn<QString>("sensitivity");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QByteArray>("sent"); // command 53 with its two values
        QTest::newRow("both taken") << "1" << "5" << QByteArray("\x35\x01\x05", 3);
        QTest::newRow("sensitivity 2 keeps the old one") << "2" << "1" << QByteArray("\x35\x00\x01", 3);
        QTest::newRow("level 6 keeps the old one") << "1" << "6" << QByteArray("\x35\x01\x03", 3);
        QTest::newRow("not numbers") << "x" << "" << QByteArray("\x35\x00\x03", 3);
    }
    void rightClickSetsTheMyWerReceiver()
    {
        QFETCH(QString, sensitivity);
        QFETCH(QString, level);
        QFETCH(QByteArray, sent);
        PseudoTerminal port;
        ScriptedDecoder decoder(port);
        decoder.answer(codec::BuildMyWerFrame(QByteArray(1, 5)), MyWerDateTime(QDateTime::currentDateTime()));
        decoder.answer(codec::BuildMyWerFrame(QByteArray(1, 1)), MyWerAnswer(129, "MCI330 2.07", 20));
        // The receiver holds sensitivity 0 and level 3.
        decoder.answer(codec::BuildMyWerFrame(QByteArray(1, 54)), MyWerAnswer(182, QByteArray("\x00\x03", 2), 11));
        decoder.answer(codec::BuildMyWerFrame(sent), MyWerAnswer(181, {}, 10));
        decoder.start();
        Station s({{1, port.slavePath()}}, [](SettingsStore &settings) { settings.WriteInt("tipoTransp", 8); });
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        s.prompts.texts = {sensitivity, level};
        QTest::mouseClick(main.receiverPanel(1), Qt::RightButton);
        // The operator is asked once the receiver told its values.
        QTRY_COMPARE_WITH_TIMEOUT(s.prompts.asked, QStringList({"Settaggio Sensibilità=0", "Settaggio Livello=3"}),
                                  10000);
        QVERIFY(decoder.waitReceived(codec::BuildMyWerFrame(sent)));
    }

    void cancelledSensitivitySendsNothing()
    {
        PseudoTerminal port;
        ScriptedDecoder decoder(port);
        decoder.answer(codec::BuildMyWerFrame(QByteArray(1, 54)), MyWerAnswer(182, QByteArray("\x01\x02", 2), 11));
        decoder.start();
        Station s({{1, port.slavePath()}}, [](SettingsStore &settings) { settings.WriteInt("tipoTransp", 8); });
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        s.prompts.texts = {std::nullopt};
        QTest::mouseClick(main.receiverPanel(1), Qt::RightButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.prompts.asked, QStringList({"Settaggio Sensibilità=1"}), 10000);
        QVERIFY(!decoder.received().contains(QByteArray(1, '\0') + char(53)));
    }

    void configureCreatesTheDecodersAgain()
    {
        PseudoTerminal first, second;
        Station s({{1, first.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        first.write("@12\r\n");
        QTRY_COMPARE(main.receiverPanel(1)->LAB_transp->text(), QString("12"));
        // The operator moves the finish line to another port and adds pit in.
        QTimer::singleShot(0, [&] {
            // This runs inside the settings dialog's event loop. The timer is started before the
            // click because the click on BBT_setup doesn't return until the dialog closes.
            TFormImposta *dialog = main.settingsDialog();
            QVERIFY(dialog->isVisible());
            // The port boxes count from 0 and the points from 1: box 0 belongs to the finish line
            // and box 3 to point 4.
            dialog->CBX_porta[0]->setEditText(second.slavePath());
            // Pit in takes over the port that the finish line is using, so the old decoder and the
            // new one follow each other on the same port within one change of settings.
            dialog->CBX_porta[3]->setEditText(first.slavePath());
            QTest::mouseClick(dialog->BBT_ok, Qt::LeftButton);
        });
        QTest::mouseClick(main.findChild<QPushButton *>("BBT_setup"), Qt::LeftButton);
        QVERIFY(s.prompts.errors.isEmpty());
        QVERIFY(s.runtime->decoder(1));
        QCOMPARE(s.runtime->decoder(1)->GetPortText(), QString("Com: %1").arg(second.comNumber()));
        QVERIFY(s.runtime->decoder(4));
        QCOMPARE(main.receiverPanel(1)->LAB_addr->text(), QString("Com: %1").arg(second.comNumber()));
        QCOMPARE(main.receiverPanel(1)->LAB_transp->text(), QString("-")); // reset
        // The new decoders time at once.
        second.write("@34\r\n");
        // A passing on the second port reaches the panel of point 1, so the new decoder is really
        // reading and not just listed.
        QTRY_COMPARE(main.receiverPanel(1)->LAB_transp->text(), QString("34"));
    }

    // "Configura" and OK while a P3 decoder times: the readers are made
    // again and take up after the last passing stored, so every passing the
    // decoder made is in the lap table once (each passing of a
    // finish-line-only station is one row).
    void configureWhileTheDecoderTimesLosesNothing()
    {
        QTemporaryDir scratch;
        const QString made = scratch.filePath("passings.csv");
        P3SimulatorProcess sim({"--karts", "4", "--lap-ms", "300", "--wait-start", "--log", made});
        QVERIFY(sim.tcpPort);
        Station s({{1, sim.Address()}}, [](SettingsStore &settings) { settings.WriteInt("tipoTransp", 4); });
        QVERIFY(s.db);
        const QString database = s.db->dbFolder + QLatin1String(TDataB::DatabaseFileName);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        // The decoder is initialised and its session started beside this thread.
        QTRY_VERIFY_WITH_TIMEOUT(!s.runtime->decoder(1)->Busy(), 10000);
        sim.Command("start");
        for (int round = 1; round <= 3; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(Total(RowsByTransponder(database)) >= 8 * round, 20000);
            QTimer::singleShot(0, [&] { QTest::mouseClick(main.settingsDialog()->BBT_ok, Qt::LeftButton); });
            QTest::mouseClick(main.findChild<QPushButton *>("BBT_setup"), Qt::LeftButton);
            QCOMPARE(s.prompts.errors, QStringList());
        }
        QTRY_VERIFY_WITH_TIMEOUT(Total(RowsByTransponder(database)) >= 32, 20000);
        sim.Command("stop");
        QTRY_COMPARE_WITH_TIMEOUT(RowsByTransponder(database), PassingsByTransponder(made), 20000);
    }

    void rightClickOnlyForMyWer()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        // Answers are supplied although none should be needed, so a question asked by mistake
        // would be answered and then show up in the list of questions.
        s.prompts.texts = {QString("1"), QString("2")};
        QTest::mouseClick(main.receiverPanel(1), Qt::RightButton);
        QVERIFY(s.prompts.asked.isEmpty());
    }
};

QTEST_MAIN(TstReceiverPanels)
#include "tst_receiverpanels.moc"
