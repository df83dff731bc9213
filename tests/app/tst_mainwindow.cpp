// The main window's start-up, dispatch and shutdown with real readers on
// pseudo-terminals, and the station process itself.

#include "app/Main.h"
#include "app/OperatorPrompts.h"
#include "app/ReceiverPanel.h"
#include "support/PseudoTerminal.h"

#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
class ScriptedPrompts : public OperatorPrompts {
public:
    void error(QWidget *, const QString &text) override { errors << text; }
    void warning(QWidget *, const QString &text) override { warnings << text; }
    bool confirm(QWidget *, const QString &text) override
    {
        questions << text;
        return answer;
    }
    QStringList errors, warnings, questions;
    bool answer = false;
};

MainSettings compatibleOn(std::initializer_list<QString> ports)
{
    MainSettings s;
    s.tipoTransp = 1;
    int k = 0;
    for (const QString &p : ports)
        s.porta[size_t(k++)] = p;
    return s;
}

QString stationBinary() { return QStringLiteral(KESTRINO_BUILD_DIR "/vortak-kestrino"); }
} // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void passingsReachTheDispatch()
    {
        PseudoTerminal finish, split;
        ScriptedPrompts prompts;
        const MainSettings s = compatibleOn({finish.slavePath(), split.slavePath(), "0"});
        TFormMain main([s] { return s; }, prompts);
        QVERIFY(prompts.errors.isEmpty());
        QVERIFY(main.decoder(1) && main.decoder(2));
        QVERIFY(!main.decoder(3));
        QCOMPARE(main.rowCreatingPort(), 2);
        QCOMPARE(main.receiverPanel(1)->addressLabel()->text(), QString("Com: %1").arg(finish.comNumber()));
        main.show();
        QVERIFY(main.receiverPanel(1)->isVisible());
        QVERIFY(!main.receiverPanel(3)->isVisible());

        QSignalSpy passings(&main, &TFormMain::passingReceived);
        finish.write("@12\r\n");
        QTRY_COMPARE(passings.size(), 1);
        split.write("@34\r\n");
        QTRY_COMPARE(passings.size(), 2);
        const auto first = passings.at(0).at(0).value<DecoderEvent>();
        const auto second = passings.at(1).at(0).value<DecoderEvent>();
        QCOMPARE(first.transp, 12);
        QCOMPARE(first.point, 1);
        QCOMPARE(second.transp, 34);
        QCOMPARE(second.point, 2);
        // FormShow started the sessions: the clock counts from their start,
        // not from the PC's.
        QVERIFY(first.hours == 0 && first.minutes == 0);
    }

    void failingPointsAreReportedAndTheRestCreated()
    {
        PseudoTerminal third;
        ScriptedPrompts prompts;
        const MainSettings s = compatibleOn({"97", "usb", third.slavePath()});
        TFormMain main([s] { return s; }, prompts);
        QCOMPARE(prompts.errors,
                 QStringList({"Error opening COM (97).\nInvalid Handle!", "Porta transponder 2\nInvalid port number (0)!"}));
        QVERIFY(main.decoder(1)); // kept, delivers nothing
        QVERIFY(!main.decoder(2));
        QVERIFY(main.decoder(3));
        QCOMPARE(main.rowCreatingPort(), 1); // split-1 failed
    }

    void noPortConfigured()
    {
        ScriptedPrompts prompts;
        const MainSettings s;
        TFormMain main([s] { return s; }, prompts);
        main.show();
        for (int k = 1; k <= TFormMain::Points; ++k) {
            QVERIFY(!main.decoder(k));
            QVERIFY(!main.receiverPanel(k)->isVisible());
        }
    }

    void closeAsksAndStopsReaders()
    {
        PseudoTerminal finish;
        ScriptedPrompts prompts;
        const MainSettings s = compatibleOn({finish.slavePath()});
        TFormMain main([s] { return s; }, prompts);
        main.show();
        prompts.answer = false;
        QVERIFY(!main.close());
        QCOMPARE(prompts.questions, QStringList{"Confermi l'uscita dal programma?"});
        QVERIFY(main.decoder(1) && main.decoder(1)->reader()->isRunning());
        prompts.answer = true;
        QVERIFY(main.close());
        QVERIFY(!main.decoder(1));
    }

    void processClosesOnSigterm()
    {
        QTemporaryDir home;
        PseudoTerminal finish;
        QDir(home.path()).mkpath("config/Dralvine");
        QFile ini(home.filePath("config/Dralvine/VortakFree.conf"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\nporta1=%1\ntipoTransp=1\n").arg(finish.slavePath()).toUtf8());
        ini.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess station;
        station.setProcessEnvironment(env);
        station.start(stationBinary());
        QVERIFY(station.waitForStarted());
        auto reap = qScopeGuard([&] { station.kill(); station.waitForFinished(); });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath("data/Dralvine/VortakKestrino/station.lock")), 10000);

        // A second start hands over and ends at once.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(stationBinary());
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(station.state(), QProcess::Running);

        QTest::qWait(3500); // past the splash, reader running
        ::kill(pid_t(station.processId()), SIGTERM);
        QVERIFY(station.waitForFinished(20000));
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
