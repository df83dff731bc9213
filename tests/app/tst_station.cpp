// The whole station in one process: a decoder on a pseudo-terminal, the main
// window, the lap table in the SQLite file and the lap feed on loopback; the
// race run with F9; a client station refreshed by its master's feed.

#include "AppStation.h"
#include "app/LapTableModel.h"
#include "app/Main.h"
#include "app/RacePage.h"
#include "app/ReceiverPanel.h"
#include "app/Stampa.h"
#include "codec/FeedMessages.h"
#include "feed/MasterLink.h"
#include "support/FeedClient.h"
#include "support/PdfText.h"
#include "support/PseudoTerminal.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QCheckBox>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>

namespace {

// The lap table as another program reads it from the station's file.
QStringList LapsInFile(const TDataB &db)
{
    // An unopened file or a failed query leaves the list empty, so the caller's comparison fails
    // there instead of passing by accident.
    QStringList out;
    // A connection of its own name keeps this reader apart from the connection the station itself
    // holds open on the file.
    const QString name = QStringLiteral("station-test-reader");
    {
        // The inner block ends the life of `c` and `q` before removeDatabase(). Qt warns and
        // leaves queries invalid if a connection is removed while such objects still refer to it.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(db.dbFolder + QLatin1String(TDataB::DatabaseFileName));
        if (c.open()) {
            // Ordered by idx, so the strings come out in index order. A row with transponder 12,
            // lap 1 and type 0 becomes "12/1/0".
            QSqlQuery q(QStringLiteral("SELECT transp, nGiro, tipo FROM girifree ORDER BY idx"), c);
            while (q.next())
                out << QStringLiteral("%1/%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

} // namespace

class TstStation : public QObject {
    Q_OBJECT
private slots:
    void passingToRowToFeed()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        QVERIFY(s.prompts.errors.isEmpty());
        FeedClient scoreboard(s.net->ListeningPort());
        QCOMPARE(scoreboard.Take(2).value(1), FeedGreeting());
        QTRY_COMPARE(main.statusPanel(3)->text(), QString("Nw: 1"));

        finish.write("@12\r\n");
        const QList<QByteArray> opening = scoreboard.Take(1);
        QCOMPARE(opening.size(), 1);
        QVERIFY2(opening[0].contains(",T12,N\"12\",G0,V0.000000><id = 1>"), opening[0].constData());
        finish.write("@12\r\n");
        const QList<QByteArray> lap = scoreboard.Take(1);
        QCOMPARE(lap.size(), 1);
        QVERIFY2(lap[0].startsWith("<LAP_FREE><Lap = 00:00:") && lap[0].contains(",T12,N\"12\",G1,V0.000000><id = 2>"),
                 lap[0].constData());

        // In the file, in the grid (newest on top), on the panel.
        QVERIFY(s.db->journal.WaitWritten());
        QCOMPARE(LapsInFile(*s.db), (QStringList{"12/0/0", "12/1/0"}));
        QCOMPARE(main.lapModel()->rowCount(), 2);
        QCOMPARE(main.lapModel()->RowAt(0).nGiro, 1);
        QCOMPARE(main.statusPanel(0)->text(), QString("Laps: 2"));
        QCOMPARE(main.receiverPanel(1)->LAB_transp->text(), QString("12"));

        // The settings the client stations read.
        QCOMPARE(s.db->values.ReadStationValue("typeD", "-"), QString("1"));
        QCOMPARE(s.db->values.ReadStationValue("ser0", "-"), QString("1"));
        QCOMPARE(s.db->values.ReadStationValue("ser1", "-"), QString("0"));

        // A new start of the window finds the laps again.
        s.prompts.answer = true;
        QVERIFY(main.close());
        TFormMain again(*s.runtime, s.prompts);
        again.show();
        QCOMPARE(again.lapModel()->rowCount(), 2);
    }

    void raceByF9ToTheEnd_data()
    {
        QTest::addColumn<bool>("closeAutomatically");
        QTest::newRow("every racer finishes") << false;
        QTest::newRow("automatic close after the last passing") << true;
    }
    void raceByF9ToTheEnd()
    {
        QFETCH(bool, closeAutomatically);
        PseudoTerminal finish;
        auto tick = std::make_shared<std::atomic<uint32_t>>(100000);
        StationClock clock;
        clock.tick = [tick] { return tick->load(); };
        Station s({{1, finish.slavePath()}}, {}, clock);
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts, clock);
        main.show();
        RacePage *race = main.racePage();
        race->EDI_tDurata->setValue(0);
        race->EDI_gDurata->setValue(closeAutomatically ? 0 : 1);
        race->EDI_chiusura->setValue(30);
        race->CHB_stampaAuto->setChecked(true);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());

        race->ACT_gara->trigger();
        QCOMPARE(race->ACT_gara->text(), QString("Stop"));
        // The finish-line reader answers with its start marker.
        QTRY_VERIFY(main.station().timing().race.raceClockStarted);
        QVERIFY(main.lapModel()->rowCount() == 0);

        finish.write("@12\r\n");
        QTRY_COMPARE(main.lapModel()->rowCount(), 1);
        QVERIFY(s.db->journal.WaitWritten()); // the window shows a row before the table has it
        finish.write("@12\r\n");
        QTRY_COMPARE(main.lapModel()->rowCount(), 2);
        QVERIFY(s.db->journal.WaitWritten()); // the window shows a row before the table has it
        const QList<RaceRow> standings = s.db->races.RaceRows(RaceOrder::ByLaps);
        QCOMPARE(standings.size(), 1);
        QCOMPARE(standings[0].nGiro, 1);

        if (closeAutomatically) {
            QVERIFY(main.station().timing().race.raceRunning);
            QVERIFY(main.station().AutomaticCloseArmed());
            *tick += 30000;
            main.station().TIM_chiudiTimer();
            QVERIFY(main.station().timing().race.raceRunning);
            *tick += 1;
            main.station().TIM_chiudiTimer();
        }
        QVERIFY(!main.station().timing().race.raceRunning);
        QVERIFY(!main.station().AutomaticCloseArmed());
        QVERIFY(s.prompts.questions.isEmpty());
        // "Stampa Auto": the results sheet, printed without a preview. It is
        // drawn at the window's next turn, which a loaded machine delays.
        QTRY_VERIFY_WITH_TIMEOUT(!main.printForm()->jobs().LastPdfFile().isEmpty(), 30000);
        QCOMPARE(QDir(printed.path()).entryList(QDir::Files), QStringList{"Rgara-1.pdf"});
        const QStringList winner = LinesWith(PdfText(main.printForm()->jobs().LastPdfFile()), " 12 ");
        QCOMPARE(winner.size(), 1);
        QVERIFY2(winner[0].startsWith("1 12 "), qPrintable(winner[0]));
        QVERIFY(!main.station().timing().race.resultsKept);
        QCOMPARE(race->ACT_gara->text(), QString("Start (F9)"));
        QCOMPARE(race->LAB_stato->format(), QString("FINE!"));
    }

    // Automatic printing is switched on here as well, so the missing PDF shows that a stop by hand
    // is what leaves it out.
    void stopByHandAsksAndPrintsNothing()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        RacePage *race = main.racePage();
        race->CHB_stampaAuto->setChecked(true);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        race->ACT_gara->trigger();
        QVERIFY(main.station().timing().race.raceRunning);
        // While a race runs the same action asks before it stops. A "no" must leave the race
        // running, and the next trigger must ask again.
        s.prompts.answer = false;
        race->ACT_gara->trigger();
        QVERIFY(main.station().timing().race.raceRunning);
        s.prompts.answer = true;
        race->ACT_gara->trigger();
        QVERIFY(!main.station().timing().race.raceRunning);
        // Exactly two questions: the two stop attempts asked, the start did not.
        QCOMPARE(s.prompts.questions,
                 QStringList(2, "Confermi lo stop della gara in corso?"));
        // Gives work that is still queued a chance to run; without this a late print job could
        // slip past the two checks below.
        QCoreApplication::processEvents();
        QVERIFY(main.printForm()->jobs().LastPdfFile().isEmpty());
        QVERIFY(QDir(printed.path()).entryList(QDir::Files).isEmpty());
    }

    void noFinishLineNoRace()
    {
        PseudoTerminal split;
        // Only point 2 has a decoder. A race needs point 1, so the start must end in a single
        // warning with the action's text unchanged.
        Station s({{2, split.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        RacePage *race = main.racePage();
        race->ACT_gara->trigger();
        QCOMPARE(s.prompts.warnings.size(), 1);
        QVERIFY(!main.station().timing().race.raceRunning);
        QCOMPARE(race->ACT_gara->text(), QString("Start (F9)"));
        // Autostart has nothing to start either; the laps go on.
        race->CHB_autostart->setChecked(true);
        // The box is ticked, yet the controls in effect must have autostart off, as there is no
        // finish line to start from.
        QVERIFY(!main.station().EffectiveRaceControls().autostart);
    }

    void raceControlsKeptAcrossRuns()
    {
        Station s;
        QVERIFY(s.db);
        {
            // The block destroys the first window before the runtime it refers to is replaced
            // below.
            TFormMain main(*s.runtime, s.prompts);
            RacePage *race = main.racePage();
            // Values of a database without saved controls. Each one is then changed to something
            // else, so that the second window cannot pass by showing defaults.
            QCOMPARE(race->EDI_tDurata->value(), 5);
            QVERIFY(race->CHB_stampaAuto->isChecked());
            race->EDI_tDurata->setValue(12);
            race->EDI_gDurata->setValue(30);
            race->CHB_stampaAuto->setChecked(false);
            race->CHB_seGaraFinita->setChecked(true);
        }
        // The next run of the station.
        s.runtime = std::make_unique<StationRuntime>(*s.db, *s.net);
        TFormMain main(*s.runtime, s.prompts);
        RacePage *race = main.racePage();
        QCOMPARE(race->EDI_tDurata->value(), 12);
        QCOMPARE(race->EDI_gDurata->value(), 30);
        QVERIFY(!race->CHB_stampaAuto->isChecked());
        QVERIFY(race->CHB_seGaraFinita->isChecked());
    }

    void clientStationFollowsItsMaster()
    {
        // The master: its own decoders (split 1 and a P3 family), its feed.
        Station master;
        QVERIFY(master.db);
        QVERIFY(master.net->SetListening(true));
        // These are the entries a master publishes about its points. They are written by hand
        // because this master has no decoder attached.
        master.db->values.WriteStationValue("typeD", "4");
        master.db->values.WriteStationValue("ser0", "1");
        master.db->values.WriteStationValue("ser1", "1");

        // The client works on the same database.
        SettingsStore &settings = master.fixture.Settings();
        // Written before OpenClean(), because the client's database object must find them when it
        // opens; the next check confirms that it did.
        settings.WriteBool("client", true);
        settings.WriteText("addrMaster", QStringLiteral("127.0.0.1:%1").arg(master.net->ListeningPort()));
        std::unique_ptr<TDataB> db = master.fixture.OpenClean();
        QVERIFY(db && db->settings.client);
        TDataNet net(QHostAddress::LocalHost, 0);
        auto tick = std::make_shared<std::atomic<uint32_t>>(10000);
        StationClock clock;
        clock.tick = [tick] { return tick->load(); };
        StationRuntime runtime(*db, net, clock);
        TFormMain client(runtime, master.prompts, clock);
        client.show();
        QVERIFY(client.windowTitle().endsWith(" - Client"));
        // A client reads no decoder of its own, even for point 1.
        QVERIFY(!client.station().decoder(1));
        QCOMPARE(client.statusPanel(4)->text(), QString("Client"));
        QTRY_VERIFY(client.statusPanel(4)->styleSheet().contains("green"));
        QTRY_COMPARE(master.net->ClientCount(), 1);
        QVERIFY(!client.racePage()->ACT_gara->isEnabled());
        // Columns of the master's points and family.
        QTableView *grid = client.lapGrid();
        // Asks the model for the column of a field, so the checks do not depend on the order of
        // the columns.
        const auto column = [&client](LapTableModel::Field f) { return client.lapModel()->ColumnOf(f); };
        // "ser1" is 1, so the first intermediate column shows; nothing was written for a further
        // point, so the second stays hidden.
        QVERIFY(!grid->isColumnHidden(column(LapTableModel::Interm1)));
        QVERIFY(grid->isColumnHidden(column(LapTableModel::Interm2)));
        QVERIFY(!grid->isColumnHidden(column(LapTableModel::TrTemp)));
        QVERIFY(grid->isColumnHidden(column(LapTableModel::Tipo)));

        // Created before the first lap is sent, since a spy only counts signals emitted after its
        // construction.
        QSignalSpy news(client.station().masterLink(), &MasterLink::masterLap);
        // A second apart: laps stored in the same millisecond would show in
        // transponder order, as the lap table's index sorts them.
        const QDateTime firstLap = QDateTime::currentDateTime();
        // Plays one lap of the master. The row goes into the shared database first, because the
        // client reloads its grid from there and the feed message only tells it to look. If the
        // wait inside fails, the macro leaves this lambda and not the test, which goes on but is
        // marked as failed.
        const auto masterLap = [&](int transp, uint32_t at) {
            LapRow row;
            row.transp = transp;
            row.data = firstLap.addSecs(transp);
            row.tempo = 60000;
            row.nGiro = 1;
            master.db->laps.AppendLap(row);
            *tick = at;
            const int before = int(news.size());
            master.net->SendLap(FeedLap{transp, 1, row.data, 60000, QString::number(transp), 0.0f});
            QTRY_COMPARE(news.size(), before + 1);
            QCoreApplication::processEvents(); // the window's queued handling
        };
        masterLap(1, 10000);
        // The first lap refreshes the grid at once and starts the 8-second pause, at tick 10000.
        QCOMPARE(client.lapModel()->rowCount(), 1);
        masterLap(2, 15000); // within 8 s of the refresh: not shown yet
        QCOMPARE(client.lapModel()->rowCount(), 1);
        masterLap(3, 18000);
        // 18000 - 10000 is exactly 8000 ms, which still counts as inside the pause.
        QCOMPARE(client.lapModel()->rowCount(), 1);
        masterLap(4, 18001);
        // At 8001 ms the grid is read again and catches up with laps 2, 3 and 4 together, so the
        // pause delays laps but loses none.
        QCOMPARE(client.lapModel()->rowCount(), 4);
        QCOMPARE(client.lapModel()->RowAt(0).transp, 4);

        // Records alone are no news.
        master.net->SendRecords({}, -1);
        // Sent after the records over the same connection, so once this lap has arrived the
        // records have too. Five signals for five laps then show that the records raised none.
        masterLap(5, 30000);
        QCOMPARE(news.size(), 5);

        // The master goes: red.
        master.runtime.reset();
        // The runtime was built on the feed object, so it goes first and the feed after it.
        master.net.reset();
        QTRY_VERIFY(client.statusPanel(4)->styleSheet().contains("red"));
    }
};

// The tests need an application object for the widgets and an event loop for sockets and timers,
// which this main function provides.
QTEST_MAIN(TstStation)
#include "tst_station.moc"
