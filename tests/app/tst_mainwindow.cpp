// The main window's start-up, dispatch and shutdown with real readers on
// pseudo-terminals, and the station process itself.

#include "AppStation.h"
#include "app/Main.h"
#include "app/ReceiverPanel.h"
#include "app/Station.h"
#include "store/StoreError.h"
#include "dialogs/Imposta.h"
#include "support/AbsentComPort.h"
#include "support/PseudoTerminal.h"
#include "support/StationProcess.h"

#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QAction>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>

namespace {
QString stationBinary() { return QStringLiteral(KESTRINO_BUILD_DIR "/vortak-kestrino"); }

// An operator who has not clicked yet: each box stays "open" for as long as
// whileOpen runs, with the message loop going on beneath it, as under a
// real modal box.
class SlowOperator : public ScriptedPrompts {
public:
    void error(QWidget *parent, const QString &text) override
    {
        ScriptedPrompts::error(parent, text);
        whileOpen();
    }
    void warning(QWidget *parent, const QString &text) override
    {
        ScriptedPrompts::warning(parent, text);
        whileOpen();
    }
    std::function<void()> whileOpen;
};
} // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void passingsReachTheDispatch()
    {
        PseudoTerminal finish, split;
        Station s({{1, finish.slavePath()}, {2, split.slavePath()}, {3, "0"}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        QVERIFY(s.prompts.errors.isEmpty());
        QVERIFY(main.station().decoder(1) && main.station().decoder(2));
        QVERIFY(!main.station().decoder(3));
        QCOMPARE(main.station().timing().state.rowCreatingPort, 2);
        QCOMPARE(main.receiverPanel(1)->LAB_addr->text(), QString("Com: %1").arg(finish.comNumber()));
        main.show();
        QVERIFY(main.receiverPanel(1)->isVisible());
        QVERIFY(!main.receiverPanel(3)->isVisible());

        QSignalSpy passings(&main.station(), &StationRuntime::passingHandled);
        // Each passing crosses the reader's thread and the window's queue:
        // waited for as long as a loaded machine takes to hand it over.
        finish.write("@12\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(passings.size(), 1, 30000);
        split.write("@34\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(passings.size(), 2, 30000);
        const auto first = passings.at(0).at(0).value<Passing>();
        const auto second = passings.at(1).at(0).value<Passing>();
        QCOMPARE(first.transp, 12);
        QCOMPARE(first.point, 1);
        QCOMPARE(second.transp, 34);
        QCOMPARE(second.point, 2);
        // FormShow started the sessions: the clock counts from their start,
        // not from the PC's.
        QVERIFY(first.timeMs < 60000);
    }

    // A box raised by a passing is shown from the message loop, after the
    // reader's hand-over has returned: the reader goes on reading while the
    // operator takes his time, and the next passing is stored meanwhile.
    void boxesDoNotParkTheReader_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("race reset error on autostart")
            << QByteArray("@12\r\n") << QStringList{} << QStringList{"Errore nell'azzeramento della gara!"};
    }
    void boxesDoNotParkTheReader()
    {
        QFETCH(QByteArray, first);
        QFETCH(QStringList, warnings);
        QFETCH(QStringList, errors);
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        SlowOperator slow;
        TFormMain main(*s.runtime, slow);
        main.show();
        StationRuntime &station = main.station();
        RaceSettings settings = station.raceSettings();
        settings.controls.autostart = true;
        station.SetRaceSettings(settings);
        // The race table is gone: the autostart's reset cannot empty it.
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
            other.setDatabaseName(s.db->dbFolder + QLatin1String(TDataB::DatabaseFileName));
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("DROP TABLE garafree")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));
        const int storedBefore = s.db->laps.LapTableCount();

        QSignalSpy handled(&station, &StationRuntime::passingHandled);
        int handledWhenShown = -1;
        bool storedWhileOpen = false;
        slow.whileOpen = [&] {
            handledWhenShown = int(handled.size());
            finish.write("@12\r\n");
            const QDeadlineTimer patience(10000);
            while (!storedWhileOpen && !patience.hasExpired()) {
                QTest::qWait(20);
                storedWhileOpen = s.db->laps.LapTableCount() == storedBefore + 2;
            }
        };
        finish.write(first);
        QTRY_VERIFY_WITH_TIMEOUT(handledWhenShown >= 0, 10000);
        QCOMPARE(handledWhenShown, 1); // the hand-over of the first passing was over
        QVERIFY(storedWhileOpen);
        QCOMPARE(slow.warnings, warnings);
        QCOMPARE(slow.errors, errors);
    }

    void failingPointsAreReportedAndTheRestCreated()
    {
        PseudoTerminal third;
        const int absent = AbsentComNumber();
        QVERIFY(absent);
        Station s({{1, QString::number(absent)}, {2, "usb"}, {3, third.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        QCOMPARE(s.prompts.errors, QStringList({QStringLiteral("Error opening COM (%1).\nInvalid Handle!").arg(absent),
                                                "Porta transponder 2\nInvalid port number (0)!"}));
        QVERIFY(main.station().decoder(1)); // kept, delivers nothing
        QVERIFY(!main.station().decoder(2));
        QVERIFY(main.station().decoder(3));
        QCOMPARE(main.station().timing().state.rowCreatingPort, 1); // split-1 failed
    }

    void noPortConfigured()
    {
        Station s;
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        for (int k = 1; k <= TFormMain::Points; ++k) {
            QVERIFY(!main.station().decoder(k));
            QVERIFY(!main.receiverPanel(k)->isVisible());
        }
    }

    void closeAsksAndStopsReaders()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        s.prompts.answer = false;
        QVERIFY(!main.close());
        QCOMPARE(s.prompts.questions, QStringList{"Confermi l'uscita dal programma?"});
        QVERIFY(main.station().decoder(1) && main.station().decoder(1)->reader()->isRunning());
        s.prompts.answer = true;
        QVERIFY(main.close());
        QVERIFY(!main.station().decoder(1));
    }

    void passingHandedOverWhileClosingIsStored()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        // Not shown: no session runs, so the reader sends no clock ticks and
        // the passing is the one event it hands over.
        TFormMain main(*s.runtime, s.prompts);
        // The window takes no event from here on, as when the operator closes
        // it at the moment a kart crosses the line: the reader has handed the
        // passing over and is waiting for the window when the close begins.
        finish.write("@12\r\n");
        const QDeadlineTimer guard(10000);
        while (!main.station().decoder(1)->IsOnline() && !guard.hasExpired())
            QThread::yieldCurrentThread();
        QVERIFY(main.station().decoder(1)->IsOnline());
        main.CloseWithoutAsking();
        QVERIFY(!main.station().decoder(1));
        QVERIFY(s.db->journal.WaitWritten());
        QCOMPARE(s.db->laps.LapTableCount(), 1);
    }

    void csvExportFromTheFileMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("content"); // a text the file holds
        QTest::newRow("today's laps") << "ACT_csvGiri" << "laps-" << "Rossi";
        QTest::newRow("best laps") << "ACT_csvMigliori" << "best-" << "Rossi";
        QTest::newRow("race results") << "ACT_csvGara" << "race" << "transp";
    }
    void csvExportFromTheFileMenu()
    {
        QFETCH(QString, action);
        QFETCH(QString, suggested);
        QFETCH(QString, content);
        Station s;
        QVERIFY(s.db);
        LapRow lap;
        lap.transp = 12;
        lap.nGiro = 1;
        lap.tempo = 61234;
        lap.data = QDateTime::currentDateTime();
        lap.cognome = "Rossi";
        s.db->laps.AppendLap(lap);
        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir dir;
        s.prompts.saveTo = dir.filePath("out.csv");
        main.findChild<QAction *>(action)->trigger();
        QVERIFY2(s.prompts.errors.isEmpty(), qPrintable(s.prompts.errors.join('|')));
        QVERIFY(s.prompts.asked.last().startsWith("save=" + suggested));
        QFile file(dir.filePath("out.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(content));

        // Cancelled: nothing written.
        s.prompts.saveTo.reset();
        QVERIFY(file.remove());
        main.findChild<QAction *>(action)->trigger();
        QVERIFY(!QFile::exists(dir.filePath("out.csv")));
    }

    void failedStartEndsTheStation()
    {
        // Whatever the windows of earlier cases left queued is done with.
        QCoreApplication::sendPostedEvents();
        Station s;
        QVERIFY(s.db);
        {
            // The lap table cannot be read: the views cannot open.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
            other.setDatabaseName(s.db->dbFolder + QLatin1String(TDataB::DatabaseFileName));
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("DROP TABLE girifree")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));
        TFormMain main(*s.runtime, s.prompts);
        // After the warning the settings dialog opens, modal, so the
        // operator can mend the path; the station ends once it is closed.
        bool dialogShown = false;
        QTimer::singleShot(0, [&] {
            TFormImposta *dialog = main.settingsDialog();
            dialogShown = dialog->isVisible() && dialog->isModal();
            dialog->reject();
        });
        main.show();
        QCOMPARE(s.prompts.warnings, QStringList{"Verificare il percorso degli archivi"});
        QVERIFY(dialogShown);
        // The message loop the station enters after showing its window must
        // end at once; the guard only keeps a broken station from hanging
        // the test.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QApplication::exec(), 0);
    }

    // An error that escapes the start-up ends it with a box that says what
    // it was and where the log is, instead of the process vanishing.
    void startupErrorIsShown_data()
    {
        QTest::addColumn<bool>("standard"); // a std::exception, else anything thrown
        QTest::addColumn<QString>("what");
        QTest::newRow("store error") << true << "disk I/O error";
        QTest::newRow("not a std::exception") << false << "errore sconosciuto";
    }
    void startupErrorIsShown()
    {
        QFETCH(bool, standard);
        QFETCH(QString, what);
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^start-up failed:"));
        const int code = RunGuarded(
            [standard]() -> int {
                if (standard)
                    throw StoreError("disk I/O error");
                throw 42;
            },
            "/var/lib/kestrino/log/kestrino.log");
        QCOMPARE(code, 1);
        QCOMPARE(shown, QString("Vortak Kestrino non può partire:\n%1\n\nI dettagli sono nel registro:\n"
                                "/var/lib/kestrino/log/kestrino.log")
                            .arg(what));
    }

    void processClosesOnSigterm()
    {
        QTemporaryDir home;
        PseudoTerminal finish;
        QDir(home.path()).mkpath("config/Dralvine");
        const QString lockFile = home.filePath("data/Dralvine/VortakKestrino/station.lock");
        QProcessEnvironment env = StationProcessEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess station;
        station.setProcessEnvironment(env);
        auto reap = qScopeGuard([&] { station.kill(); station.waitForFinished(); });

        // The feed's port is chosen before the station listens on it, so
        // another program may take it meanwhile: the station then runs
        // without a feed, and is started again on another port.
        QByteArray greeting;
        for (int attempt = 0; attempt < 5 && !greeting.contains("Welcome to VortakKestrino\r\n\x03"); ++attempt) {
            if (station.state() != QProcess::NotRunning) {
                station.kill();
                station.waitForFinished();
                QFile::remove(lockFile);
            }
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 feedPort = probe.serverPort();
            probe.close();
            QFile ini(home.filePath("config/Dralvine/VortakFree.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(QStringLiteral("[General]\nporta1=%1\ntipoTransp=1\naddrFeed=127.0.0.1:%2\n")
                          .arg(finish.slavePath())
                          .arg(feedPort)
                          .toUtf8());
            ini.close();

            station.start(stationBinary());
            QVERIFY(station.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile), 10000);
            QTest::qWait(3500); // past the splash, reader running
            // Shown: the lap feed is up where the settings said.
            QTcpSocket feed;
            feed.connectToHost(QHostAddress::LocalHost, feedPort);
            greeting.clear();
            const QDeadlineTimer patience(10000);
            while (!greeting.contains("Welcome to VortakKestrino\r\n\x03") && !patience.hasExpired()) {
                QTest::qWait(50);
                greeting += feed.readAll();
            }
        }
        QVERIFY(greeting.startsWith("<RECORD_FREE><id = 0><END_RECORD_FREE>\x03"));

        // A second start says so in a box that closes itself, hands over
        // and ends.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(stationBinary());
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(station.state(), QProcess::Running);

        ::kill(pid_t(station.processId()), SIGTERM);
        QVERIFY(station.waitForFinished(20000));
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
