// What the voice announces, in order, for laps and races run through the
// station (a real store on an SQLite file, the real timing core): best laps
// of the day, the last lap, the winner and the podium, in both languages,
// with karts left out and the voice off.

#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/StationFixture.h"
#include "store/StoreSql.h"
#include "support/Passings.h"
#include "voice/Announcer.h"

#include <QTest>

namespace {

// The settings of a row: "voce=1 lingua=2 voceEsclusi=13".
void WriteSettings(SettingsStore &store, const QString &settings)
{
    for (const QString &pair : settings.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kv = pair.split(QLatin1Char('='));
        store.WriteText(kv.value(0), kv.value(1));
    }
}

} // namespace

class TstAnnouncer : public QObject {
    Q_OBJECT
private slots:
    // Each step: "12@52345" a finish passing of transponder 12 at 52.345 s;
    // "race laps=3" or "race minutes=2" a race started with its start
    // marker at 0; "stop" the race stopped by hand; "driver 12 Rossi Mario
    // KZ2" a named driver of a category (none when left out); "kart 7 12"
    // kart 7 carrying transponder 12; "penalty 12 dq", "penalty 12 -1" or
    // "penalty 12 +5000" a disqualification, a lap taken, 5 s added.
    void announcements_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("said");

        const QString english = QStringLiteral("voce=1 lingua=2");
        // A category's first record needs a driver with a name (14 has
        // none); a better lap by anyone takes it then (15).
        QTest::newRow("best laps of the day, only the better ones")
            << english
            << QStringList{"driver 12 Rossi Mario", "driver 13 Bianchi Luca", "14@1000", "14@60000", "12@1000",
                           "12@53345", "12@105000", "12@161000", "13@1000", "13@62200", "12@212000", "15@1000",
                           "15@40000"}
            << QStringList{"Best lap of the day: Rossi Mario, 52.345", "Best lap of the day: Rossi Mario, 51.655",
                           "Best lap of the day: Rossi Mario, 51.000", "Best lap of the day: transponder 15, 39.000"};
        QTest::newRow("a lap over a minute")
            << english << QStringList{"driver 14 Verdi Anna", "14@1000", "14@63345", "14@183345"}
            << QStringList{"Best lap of the day: Verdi Anna, 1 minute 2.345"};
        QTest::newRow("Italian, a named driver of a category")
            << QStringLiteral("voce=1 lingua=1")
            << QStringList{"driver 12 Rossi Mario KZ2", "12@1000", "12@63345", "12@115690"}
            << QStringList{"Miglior giro del giorno in KZ2: Rossi Mario, 1 minuto e 2,345",
                           "Miglior giro del giorno in KZ2: Rossi Mario, 52,345"};
        QTest::newRow("race over laps: last lap, winner, podium")
            << english
            << QStringList{"race laps=3", "12@1000",   "13@1500",   "12@51000",  "13@52000",
                           "12@101000",   "13@102500", "12@151000", "13@153000"}
            << QStringList{"Last lap! transponder 12 leads", "transponder 12 wins!",
                           "Podium: first transponder 12, second transponder 13."};
        QTest::newRow("Italian race over laps")
            << QStringLiteral("voce=1 lingua=1")
            << QStringList{"driver 12 Rossi Mario KZ2", "race laps=2", "12@1000", "13@2000", "12@51000", "13@52000",
                           "12@101000", "13@102000"}
            << QStringList{"Miglior giro del giorno in KZ2: Rossi Mario, 50,000", "Ultimo giro! In testa Rossi Mario",
                           "Vince Rossi Mario!",
                           "Podio: primo Rossi Mario, secondo transponder 13."};
        // A lapped kart crosses first once the time is up: it finishes, but
        // the winner is the leader, called at his own crossing.
        QTest::newRow("race over minutes: the lap that reaches the time")
            << english
            << QStringList{"race minutes=2", "12@1000",   "13@1500",  "12@41000",  "13@60500",
                           "12@81000",       "13@120500", "12@121000"}
            << QStringList{"Last lap! transponder 12 leads", "transponder 12 wins!",
                           "Podium: first transponder 12, second transponder 13."};
        QTest::newRow("a kart left out is never named, but stands on the podium")
            << QStringLiteral("voce=1 lingua=2 voceEsclusi=5,12")
            << QStringList{"driver 12 Rossi Mario", "driver 13 Bianchi Luca", "race laps=2", "12@1000", "13@2000",
                           "12@51000", "13@51000", "12@101000", "13@104000"}
            << QStringList{"Best lap of the day: Bianchi Luca, 49.000", "Podium: first Rossi Mario, second Bianchi Luca."};
        // Where the track names karts, the voice calls them by number, and
        // the numbers left out are kart numbers (12 is a transponder here).
        QTest::newRow("karts named")
            << QStringLiteral("voce=1 lingua=2 numeriKart=1 voceEsclusi=12,8")
            << QStringList{"kart 7 12", "kart 8 13", "race laps=2", "12@1000", "13@2000", "12@51000", "13@52000",
                           "12@101000", "13@102000"}
            << QStringList{"Last lap! kart 7 leads", "kart 7 wins!", "Podium: first kart 7, second kart 8."};
        QTest::newRow("a race stopped by hand: the first three")
            << english
            << QStringList{"race laps=10", "11@1000", "12@1100", "13@1200", "14@1300", "11@60000", "12@60100",
                           "13@60200", "14@61000", "14@121000", "stop"}
            << QStringList{"Podium: first transponder 14, second transponder 11, third transponder 12."};
        // Penalties count: 12 crosses first but is disqualified, or loses a
        // lap, or is given time; 13 is called and stands first.
        QTest::newRow("a disqualified racer is neither called nor on the podium")
            << english
            << QStringList{"race laps=2", "12@1000", "13@2000", "penalty 12 dq", "12@51000", "13@52000", "12@101000",
                           "13@102000"}
            << QStringList{"Last lap! transponder 13 leads", "transponder 13 wins!", "Podium: first transponder 13."};
        QTest::newRow("a lap taken away")
            << english
            << QStringList{"race laps=3", "12@1000", "13@2000", "12@51000", "13@52000", "penalty 12 -1", "12@101000",
                           "13@102000", "stop"}
            << QStringList{"Last lap! transponder 13 leads", "Podium: first transponder 13, second transponder 12."};
        QTest::newRow("time added")
            << english
            << QStringList{"race laps=10", "12@1000", "13@2000", "12@51000", "13@52000", "penalty 12 +5000", "stop"}
            << QStringList{"Podium: first transponder 13, second transponder 12."};
        QTest::newRow("voice off") << QStringLiteral("voce=0 lingua=2")
                                   << QStringList{"race laps=1", "12@1000", "12@51000", "13@0"} << QStringList{};
    }
    void announcements()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, said);

        StationFixture fixture;
        WriteSettings(fixture.Settings(), settings);
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        TDataNet net(QHostAddress::LocalHost, 0);
        StationRuntime runtime(*db, net);
        Announcer announcer(runtime);
        QStringList heard;
        connect(&announcer, &Announcer::announced, this, [&heard](const Announcement &a) { heard << a.text; });

        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("kart")) {
                db->karts.Assign(words[1].toInt(), words[2].toInt(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
            } else if (words[0] == QLatin1String("driver")) {
                QVERIFY(AddDriver(*db, words[1].toInt(), words[2], words[3], words.value(4), true));
            } else if (words[0] == QLatin1String("race")) {
                RaceSettings race = runtime.raceSettings();
                const QStringList limit = words[1].split(QLatin1Char('='));
                race.controls.laps = limit[0] == QLatin1String("laps") ? limit[1].toInt() : 0;
                race.controls.minutes = limit[0] == QLatin1String("minutes") ? limit[1].toInt() : 0;
                race.controls.autostart = false;
                runtime.SetRaceSettings(race);
                runtime.timing().race.Start();
                runtime.OnPassing(PassingAt(FinishLine, Passing::StartMarker, 0));
            } else if (words[0] == QLatin1String("penalty")) {
                const QString what = words[2];
                const auto kind = what == QLatin1String("dq")  ? RacePenalty::Disqualified
                                  : what.startsWith('-')       ? RacePenalty::LapsTaken
                                                               : RacePenalty::AddedTime;
                runtime.timing().race.AddPenalty(words[1].toInt(), kind, qAbs(what.toInt()), QStringLiteral("test"));
            } else if (words[0] == QLatin1String("stop")) {
                runtime.StopRace(false);
            } else {
                const QStringList at = step.split(QLatin1Char('@'));
                runtime.OnPassing(PassingAt(FinishLine, at[0].toInt(), at[1].toLongLong()));
            }
        }
        QCoreApplication::processEvents(); // the podium comes after the last crossing's own calls
        QCOMPARE(heard, said);
    }

    void mutedKarts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("karts");
        QTest::newRow("empty") << QString() << QList<int>{};
        QTest::newRow("commas and spaces") << QStringLiteral(" 12, 15 7;;3") << QList<int>{3, 7, 12, 15};
        QTest::newRow("no numbers") << QStringLiteral("kart") << QList<int>{};
    }
    void mutedKarts()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, karts);
        const std::set<int32_t> muted = Announcer::MutedKarts(text);
        QCOMPARE(QList<int>(muted.begin(), muted.end()), karts);
    }
};

QTEST_GUILESS_MAIN(TstAnnouncer)
#include "tst_announcer.moc"
