// Real P3 decoder traffic replayed by the decoder simulator to a whole
// station on loopback: the lap table ends up holding exactly the laps that
// the recorded passings make, row for row.

#include "AppStation.h"
#include "app/Main.h"
#include "store/LapTableCsv.h"
#include "support/P3Capture.h"
#include "support/P3SimulatorProcess.h"

class TstCaptureLaps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(QFile::exists(P3SimulatorProcess::Path()), "build the target kestrino-p3sim first"); }

    void replayedCaptureBecomesItsLaps_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::newRow("short, one passing missing") << "capture-short";
        QTest::newRow("long") << "capture-long";
    }
    void replayedCaptureBecomesItsLaps()
    {
        QFETCH(QString, capture);
        const QString fixtures = QStringLiteral(KESTRINO_TEST_FIXTURES "/p3/") + capture;
        QList<int> sent;
        for (const ExpectedPassing &p : ReadExpectedPassings(fixtures + ".passings.csv"))
            sent << int(p.passingNo);
        QStringList expected = CsvLines(fixtures + ".laps.csv");
        QVERIFY(!sent.isEmpty());
        QCOMPARE(expected.value(0), QString("transponder,nGiro,tempoMs,tipo"));
        expected.removeFirst();

        // All at once: the laps come from the decoder's times, whatever pace
        // the frames arrive at.
        P3SimulatorProcess sim({"--replay", QStringLiteral(KESTRINO_TEST_FIXTURES "/p3/%1.hex").arg(capture),
                                "--speed", "0", "--wait-start"});
        QVERIFY(sim.tcpPort);
        Station s({{1, sim.Address()}}, [](SettingsStore &settings) { settings.WriteInt("tipoTransp", 4); });
        QVERIFY(s.db);
        QList<int> handled;
        TFormMain main(*s.runtime, s.prompts);
        connect(&main.station(), &StationRuntime::passingHandled, this,
                [&handled](const Passing &passing) { handled << passing.passingNo; });
        main.show();
        QVERIFY(s.prompts.errors.isEmpty());
        // The decoder is initialised and its session started beside this thread.
        QTRY_VERIFY_WITH_TIMEOUT(!main.station().decoder(1)->Busy(), 10000);
        QVERIFY(main.station().decoder(1)->IsReady());

        sim.Command("start");
        // Passings come strictly in the decoder's order, so once the last one
        // is through every earlier one has been handled too.
        QTRY_VERIFY_WITH_TIMEOUT(handled.contains(sent.last()), 30000);
        QCOMPARE(handled, sent);
        QVERIFY(s.db->journal.WaitWritten());
        QCOMPARE(LapTableLines(*s.db), expected);
    }
};

QTEST_MAIN(TstCaptureLaps)
#include "tst_capturelaps.moc"
