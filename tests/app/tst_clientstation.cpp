// A client station's window follows its master: the master's feed on
// loopback tells it of new laps, the laps themselves come from the shared
// lap table. No lap is left unshown however close together they come, and
// the link's colour follows the master going and coming back.

#include "app/AppStation.h"
#include "app/LapTableModel.h"
#include "app/Main.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

struct ClientStation {
    explicit ClientStation(quint16 masterPort)
        : station({},
                  [masterPort](SettingsStore &st) {
                      st.WriteBool("client", true);
                      st.WriteText("addrMaster", QStringLiteral("127.0.0.1:%1").arg(masterPort));
                  },
                  Clock())
    {
    }
    StationClock Clock()
    {
        StationClock c;
        c.tick = [t = tick] { return t->load(); };
        return c;
    }
    // The master writes a lap into the shared table.
    void MasterWrites(int transp)
    {
        LapRow lap;
        lap.transp = transp;
        lap.nGiro = 1;
        lap.tempo = 61000;
        lap.data = QDateTime::currentDateTime().addSecs(transp); // the newest first
        station.db->laps.AppendLap(lap);
    }

    std::shared_ptr<std::atomic<uint32_t>> tick = std::make_shared<std::atomic<uint32_t>>(100000);
    Station station;
};

// A master's feed on loopback and a client station's window following it.
struct Following {
    Following() : master(std::make_unique<TDataNet>(QHostAddress::LocalHost, 0)), listening(master->SetListening(true)),
                  port(master->ListeningPort()), client(port), main(*client.station.runtime, client.station.prompts, client.Clock())
    {
        main.show();
    }
    QString LinkColour() const { return main.statusPanel(4)->styleSheet(); }

    std::unique_ptr<TDataNet> master;
    bool listening;
    quint16 port;
    ClientStation client;
    TFormMain main;
};

const FeedLap feedLap{12, 1, QDateTime::currentDateTime(), 61000, "12", 0.0f};

} // namespace

class TstClientStation : public QObject {
    Q_OBJECT
private slots:
    // Laps within the refresh wait bring one refresh, when the wait is
    // over: the last laps of a session show too.
    void lapsWithinTheWaitShowAfterIt()
    {
        Following f;
        QVERIFY(f.listening);
        TDataNet &master = *f.master;
        ClientStation &client = f.client;
        TFormMain &main = f.main;
        QTRY_COMPARE(master.ClientCount(), 1);
        QTRY_COMPARE(f.LinkColour(), QString("color: green"));
        QSignalSpy refreshed(main.lapModel(), &QAbstractItemModel::modelReset);

        client.MasterWrites(11);
        master.SendLap(feedLap);
        QTRY_COMPARE(main.lapModel()->rowCount(), 1);
        QCOMPARE(refreshed.size(), 1);

        // Three laps 7.5 s after that refresh: the wait has half a second
        // to run.
        *client.tick += 7500;
        for (int transp : {12, 13, 14}) {
            client.MasterWrites(transp);
            master.SendLap(feedLap);
        }
        QTRY_COMPARE(main.lapModel()->rowCount(), 4);
        QCOMPARE(refreshed.size(), 2);
        QCOMPARE(main.lapModel()->RowAt(0).transp, 14);
        QCOMPARE(main.lapGrid()->currentIndex().row(), 0);
    }

    // Records alone are no news for the views.
    void recordsAloneRefreshNothing()
    {
        Following f;
        QVERIFY(f.listening);
        QTRY_COMPARE(f.master->ClientCount(), 1);
        f.client.MasterWrites(11);
        f.master->SendRecords({}, -1);
        QTest::qWait(300);
        QCOMPARE(f.main.lapModel()->rowCount(), 0);
    }

    // The master stops and starts again: red, then green, and its laps show.
    void masterBackAfterARestart()
    {
        Following f;
        QVERIFY(f.listening);
        QTRY_COMPARE(f.LinkColour(), QString("color: green"));
        f.master.reset();
        QTRY_COMPARE(f.LinkColour(), QString("color: red"));
        f.master = std::make_unique<TDataNet>(QHostAddress::LocalHost, f.port);
        QVERIFY(f.master->SetListening(true));
        QTRY_COMPARE_WITH_TIMEOUT(f.LinkColour(), QString("color: green"), 10000);
        QTRY_COMPARE(f.master->ClientCount(), 1);
        f.client.MasterWrites(21);
        f.master->SendLap(feedLap);
        QTRY_COMPARE(f.main.lapModel()->rowCount(), 1);
    }
};

QTEST_MAIN(TstClientStation)
#include "tst_clientstation.moc"
