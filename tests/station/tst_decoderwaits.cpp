// Decoders that do not answer never freeze the station's thread: their
// initialisation and every wait for their answers run beside it, at the
// station's start and at "Configura" alike. A 50 ms timer on the station's
// thread stands for the window repainting and the passings of the other
// points being timed.

#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/StationFixture.h"
#include "support/PseudoTerminal.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// The longest pause between the ticks of a 50 ms timer on this thread while
// `work` runs and for a while after it.
int LongestTickGap(const std::function<void()> &work, int afterMs)
{
    QElapsedTimer since;
    since.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = since.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(50);
    work();
    const qint64 workEnded = since.elapsed();
    longest = std::max(longest, workEnded - last);
    last = workEnded;
    QTest::qWait(afterMs);
    return int(longest);
}

} // namespace

class TstDecoderWaits : public QObject {
    Q_OBJECT
private slots:
    void muteDecodersNeverFreezeTheStation_data()
    {
        QTest::addColumn<int>("decoderType");
        QTest::addColumn<bool>("network"); // else a serial line
        // Each waits seconds for answers that never come.
        QTest::newRow("P3 over TCP") << int(DecoderType::P3) << true;
        QTest::newRow("MyWer over TCP") << int(DecoderType::MyWer) << true;
        QTest::newRow("AMBrc") << int(DecoderType::AMBrc) << false;
        QTest::newRow("AMB20") << int(DecoderType::AMB20) << false;
    }
    void muteDecodersNeverFreezeTheStation()
    {
        QFETCH(int, decoderType);
        QFETCH(bool, network);
        // A decoder that takes the connection (the system does) and then
        // says nothing; or a serial line nobody answers on.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        PseudoTerminal finish, pitIn;
        const QString first = network ? QStringLiteral("127.0.0.1:%1").arg(mute.serverPort()) : finish.slavePath();
        const QString second = network ? first : pitIn.slavePath();

        StationFixture fixture;
        fixture.Settings().WriteInt("tipoTransp", decoderType);
        fixture.Settings().WriteText("porta1", first);
        fixture.Settings().WriteText("porta4", second);
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        TDataNet net(QHostAddress::LocalHost, 0);
        StationRuntime station(*db, net);

        const int atStart = LongestTickGap([&] {
            QCOMPARE(station.CreateDecoders(), QStringList());
            QVERIFY(station.Start());
        }, 600);
        QVERIFY2(atStart < 200, qPrintable(QStringLiteral("the station stood still %1 ms at start").arg(atStart)));
        // Still waiting for their answers, and the station went on.
        QVERIFY(station.decoder(FinishLine)->Busy());
        QVERIFY(station.decoder(PitIn)->Busy());

        // "Configura" while they wait: the waiting readers give up at once.
        const int atConfigure = LongestTickGap([&] { QCOMPARE(station.ReconfigureDecoders(), QStringList()); }, 600);
        QVERIFY2(atConfigure < 200,
                 qPrintable(QStringLiteral("the station stood still %1 ms at \"Configura\"").arg(atConfigure)));
        QVERIFY(station.decoder(FinishLine)->Busy());

        const int atStop = LongestTickGap([&] { station.Stop(); }, 0);
        QVERIFY2(atStop < 200, qPrintable(QStringLiteral("the station stood still %1 ms at its stop").arg(atStop)));
    }
};

QTEST_MAIN(TstDecoderWaits)
#include "tst_decoderwaits.moc"
