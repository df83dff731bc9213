// Every family's reader against a recorded or scripted session of its
// decoder, played in-process by the replay link into a whole station: the
// lap table must hold exactly the laps of the file beside the session
// (tests/fixtures/<family>/), row for row. For P3 the sessions are real
// decoder captures.

#include "codec/P3Records.h"
#include "decoders/Decoder.h"
#include "decoders/ReplayLink.h"
#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/LapTableCsv.h"
#include "store/StationFixture.h"
#include "support/OffThread.h"
#include "support/P3Capture.h"
#include "support/ReplayScript.h"

#include <QTest>

namespace {

QString Fixture(const QString &name) { return QStringLiteral(KESTRINO_TEST_FIXTURES "/") + name; }

// A P3 capture as its decoder would play it: the frames as recorded, and
// the answers to the reader's requests (the time 1 s before the first
// passing, as the simulator replays it; the decoder's identity; an empty
// resend for each number the capture lacks: the decoder no longer kept it).
std::shared_ptr<ReplaySession> P3Session(const QString &capture)
{
    namespace Record = codec::P3Type;
    auto session = std::make_shared<ReplaySession>();
    uint32_t decoderId = 0;
    std::optional<uint64_t> firstUs;
    std::optional<uint32_t> lastNo;
    for (const QByteArray &wire : ReadHexFrames(capture)) {
        session->Send(0, wire);
        const codec::P3Decoded d = codec::DecodeP3Frame(wire);
        if (!d.ok())
            continue;
        decoderId = decoderId ? decoderId : uint32_t(d.frame.number(codec::P3DecoderIdField));
        if (d.frame.recordType != Record::Passing)
            continue;
        const codec::P3Passing p = codec::ReadP3Passing(d.frame);
        firstUs = firstUs ? firstUs : std::optional<uint64_t>(p.timeUs);
        if (lastNo && p.passingNo && *p.passingNo > *lastNo + 1)
            session->Answer(codec::EncodeP3Frame(codec::P3ResendRequest(*lastNo + 1, *p.passingNo - 1, true)),
                            codec::EncodeP3Frame(codec::P3Payload(Record::Resend)
                                                     .add(0x02, 0, 4)
                                                     .add(codec::P3DecoderIdField, decoderId, 4),
                                                 true));
        lastNo = p.passingNo ? p.passingNo : lastNo;
    }
    auto answer = [&](const QByteArray &request, codec::P3Payload reply) {
        session->Answer(codec::EncodeP3Frame(request),
                        codec::EncodeP3Frame(reply.add(codec::P3DecoderIdField, decoderId, 4), true));
    };
    answer(codec::P3TimeRequest(), codec::P3Payload(Record::Time).add(0x01, firstUs.value_or(0) - 1000000, 8));
    answer(codec::P3VersionRequest(),
           codec::P3Payload(Record::Version).add(0x01, decoderId, 4).add(0x02, QByteArray("P3")));
    answer(codec::P3DetailsRequest(), codec::P3Payload(Record::Details).add(0x01, QByteArray("P3")));
    return session;
}

} // namespace

class TstGolden : public QObject {
    Q_OBJECT
private slots:
    void sessionBecomesItsLaps_data()
    {
        QTest::addColumn<int>("decoderType");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("laps");
        QTest::newRow("P3, short capture") << int(DecoderType::P3) << "p3/capture-short.hex"
                                           << "p3/capture-short.laps.csv";
        QTest::newRow("P3, long capture") << int(DecoderType::P3) << "p3/capture-long.hex"
                                          << "p3/capture-long.laps.csv";
        QTest::newRow("compatible no timer") << int(DecoderType::CompNT) << "compnt/session.txt"
                                             << "compnt/session.laps.csv";
        QTest::newRow("AMB20") << int(DecoderType::AMB20) << "amb20/session.txt" << "amb20/session.laps.csv";
        QTest::newRow("TranX") << int(DecoderType::TranX) << "tranx/session.txt" << "tranx/session.laps.csv";
        QTest::newRow("XTra") << int(DecoderType::XTra) << "xtra/session.txt" << "xtra/session.laps.csv";
    }
    void sessionBecomesItsLaps()
    {
        QFETCH(int, decoderType);
        QFETCH(QString, session);
        QFETCH(QString, laps);
        QString error;
        const std::shared_ptr<ReplaySession> played =
            decoderType == int(DecoderType::P3) ? P3Session(Fixture(session)) : ReadReplayScript(Fixture(session), error);
        QVERIFY2(played, qPrintable(error));
        QStringList expected = CsvLines(Fixture(laps));
        QCOMPARE(expected.value(0), QString("transponder,nGiro,tempoMs,tipo"));
        expected.removeFirst();

        StationFixture fixture;
        fixture.Settings().WriteInt("tipoTransp", decoderType);
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        TDataNet net(QHostAddress::LocalHost, 0);
        StationRuntime station(*db, net);
        QVERIFY(station.Start());

        // The finish-line reader as the manager makes it for a serial port,
        // on the played session instead of the port.
        std::unique_ptr<TThSeriale> reader = FamilyFor(decoderType).create(
            DecoderPort{{}, 0, decoderType, FinishLine, {}, {}, {}, DecoderTransport::Com});
        reader->SetLink(std::make_unique<ReplayLink>(played));
        reader->SetClock(played->Clock());
        reader->Launch();
        reader->SetTargetWindow(&station);
        OffThread([&] { reader->InitDecoder(); });
        OffThread([&] { reader->StartSession(); });
        played->Play();
        QTRY_VERIFY_WITH_TIMEOUT(played->Done(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(LapTableLines(*db).size(), expected.size(), 10000);
        QTest::qWait(100); // a row too many would come by now
        QCOMPARE(LapTableLines(*db), expected);
        reader.reset();
        station.Stop();
    }
};

QTEST_MAIN(TstGolden)
#include "tst_golden.moc"
