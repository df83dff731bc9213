// The window while its database server is silent (it takes what it is sent
// and answers nothing): the laps the core times keep appearing in the lap
// pages, the status bar says the store is not answering, and once the
// server answers again the rows are the table's and the status bar is
// clear. The server is the test server, behind a loopback forwarder the
// test silences.

#include "app/LapPages.h"
#include "app/LapTableModel.h"
#include "app/Main.h"
#include "feed/DataNetwork.h"
#include "store/StationFixture.h"
#include "support/CuttableLink.h"
#include "support/Passings.h"
#include "AppStation.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>

class TstSilentWindow : public QObject {
    Q_OBJECT
private slots:
    void lapsShowAndTheStatusBarSaysSo()
    {
        PgServer pg;
        REQUIRE_PG(pg);
        CuttableLinkThread forwarder(quint16(pg.port));
        PgServer behind = pg;
        behind.port = forwarder.Port();
        StationFixture fixture(StationFixture::Postgres, QStringLiteral("vortak5_silentwindow"), behind);
        QString log;
        QVERIFY2(fixture.PrepareServer(&log), qPrintable(log));
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        TDataNet net(QHostAddress::LocalHost, 0);
        StationRuntime runtime(*db, net);
        ScriptedPrompts prompts;
        TFormMain main(runtime, prompts);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto *state = main.findChild<QLabel *>(QStringLiteral("LAB_archivio"));
        QVERIFY(state);
        LapTableModel *all = main.lapModel();

        // Rows are stamped with the PC's clock, to the millisecond.
        const auto pass = [&](int64_t atMs) {
            QTest::qWait(5);
            runtime.OnPassing(PassingAt(FinishLine, 12, atMs));
        };
        pass(1000);
        QVERIFY(db->journal.WaitWritten());
        forwarder.Mute();
        // Spoken again whatever the test finds: the station ends with what
        // it holds written.
        const auto speak = qScopeGuard([&forwarder] { forwarder.Unmute(); });
        pass(61000);
        pass(121000);
        // Shown as the core timed them, before the table has them.
        QTRY_COMPARE(all->rowCount(), 3);
        QCOMPARE(all->RowAt(0).nGiro, 2);
        QCOMPARE(all->RowAt(0).idx, 0);
        QTRY_VERIFY_WITH_TIMEOUT(state->isVisible(), 10000);
        QVERIFY2(state->text().contains(QStringLiteral("non risponde")), qPrintable(state->text()));

        forwarder.Unmute();
        QTRY_VERIFY_WITH_TIMEOUT(!state->isVisible(), 15000);
        QVERIFY(db->journal.WaitWritten());
        // The table's rows took their places, none twice.
        QCOMPARE(all->rowCount(), 3);
        for (int r = 0; r < 3; ++r)
            QVERIFY(all->RowAt(r).idx > 0);
        QCOMPARE(all->RowAt(0).nGiro, 2);
    }
};

QTEST_MAIN(TstSilentWindow)
#include "tst_silentwindow.moc"
