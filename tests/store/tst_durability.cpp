// A lap the station has stored is there after the process is killed.
#include "store/StationFixture.h"

#include <QThread>

namespace {
const char ChildFolderVariable[] = "KESTRINO_DURABILITY_FOLDERS";
}

class TestDurability : public QObject {
    Q_OBJECT

private slots:
    // Runs only inside the child process the next test starts: it stores
    // laps, says so, and waits to be killed.
    void childWriter()
    {
        const QStringList folders = qEnvironmentVariable(ChildFolderVariable).split(QLatin1Char('|'));
        if (folders.size() != 4)
            QSKIP("runs only as the child of committedLapSurvivesKill");
        OpenOptions options;
        options.useKeychain = false;
        OpenOutcome out = TDataB::Open({folders[0], folders[1], folders[2], folders[3]}, options);
        QVERIFY(out.db);
        for (int n = 1; n <= 50; ++n) {
            LapRow lap;
            lap.transp = 4711;
            lap.nGiro = n;
            lap.tempo = 60000 + n;
            lap.data = QDateTime(QDate(2026, 12, 14), QTime(10, 0)).addSecs(n);
            lap.cognome = QStringLiteral("Kill");
            out.db->laps.AppendLap(lap);
        }
        fprintf(stdout, "stored\n");
        fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }

    // A kill alone does not lose a committed row even with synchronous=OFF;
    // a power cut does. So the station's own connection is asked.
    void openDatabaseSyncsEveryCommit()
    {
        StationFixture station;
        std::unique_ptr<TDataB> db = station.OpenClean();
        QVERIFY(db);
        QSqlQuery q(StoreConnection());
        QVERIFY(q.exec("PRAGMA synchronous") && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
        QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
        QCOMPARE(q.value(0).toString(), QString("wal"));
    }

    void committedLapSurvivesKill()
    {
        StationFixture station;
        const StoreFolders f = station.Folders();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildFolderVariable, QStringList{f.config, f.data, f.temp, f.program}.join(QLatin1Char('|')));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWriter")});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        while (!said.contains("stored\n") && child.state() == QProcess::Running) {
            child.waitForReadyRead(1000);
            said += child.readAllStandardOutput();
        }
        QVERIFY2(said.contains("stored\n"), said.constData());
        child.kill(); // SIGKILL: no destructor, no close, no checkpoint
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        std::unique_ptr<TDataB> db = station.OpenClean();
        QVERIFY(db);
        const QList<LapRow> laps = db->laps.Q_selGiri(4711, std::nullopt);
        QCOMPARE(laps.size(), 50);
        QCOMPARE(laps.first().nGiro, 50);
        QCOMPARE(laps.first().tempo, std::optional<int32_t>(60050));
    }
};

QTEST_GUILESS_MAIN(TestDurability)
#include "tst_durability.moc"
