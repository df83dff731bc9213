// How the serial line families frame their lines, one table across them,
// through pseudo-terminals: a line starts at the family's start byte, a new
// start byte begins it again, it counts only when LF follows CR, and one that
// runs past the buffer is thrown away. After every case a good line of the
// family must still come through: a bad line never stops a reader.

#include "codec/TimeOfDay.h"
#include "decoders/Decoder.h"
#include "support/P3Capture.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingTarget.h"

#include <QTest>

namespace {

enum Family : int { Compatible = 1, AMB20 = 2, AMBrc = 3, TranX = 5, XTra = 7 };

// The PC clock stands still: PC-timed passings carry 0:00:05.000.
constexpr uint32_t PcMs = 5000;

struct FamilyLines {
    QByteArray sync;   // its time answer, written in a session; empty: no session needed
    QByteArray probe;  // a good line, and the event it gives
    QString probeEvent;
};

FamilyLines LinesOf(int family)
{
    switch (family) {
    case Compatible:
        return {{}, "@99\r\n", "passing 99 at 0:00:05.000"};
    case AMB20:
        return {{}, "@00000001\r\n", "clock 0:00:01.000"};
    case AMBrc:
        return {{}, "\x01#\t1\t0\t99\tx5262\r\n", "status noise 99"};
    case TranX:
        return {"$0100002709000010000A3CZ\r\n", "#002AZ\r\n", "status noise 42"};
    case XTra:
        // Transponder 55 again: a bad line of 55 that reached the repeat
        // table would hold this one back.
        return {"#0:2HOST TIME 00:00:00ab\r\n", "$1/S55:0\\LAP1,2,101000,4,5,6ab\r\n", "passing 55 at 0:01:41.000"};
    }
    return {};
}

QString Text(int family, const RecordingTarget::Entry &e)
{
    // AMB20 times of day are on a clock that goes on across midnight.
    const auto time = [family](int64_t ms) { return EventTimeText(family == AMB20 ? ms % codec::DayMs : ms); };
    switch (e.kind) {
    case PassingEvent:
        return QStringLiteral("passing %1 at %2").arg(e.passing.transp).arg(time(e.passing.timeMs));
    case ClockEvent:
        return QStringLiteral("clock ") + time(e.tick.timeMs);
    case StatusEvent:
        return QStringLiteral("status noise %1").arg(e.status.noise);
    default:
        return QStringLiteral("kind %1").arg(e.kind);
    }
}

QStringList Texts(int family, const RecordingTarget &target)
{
    QStringList out;
    for (const RecordingTarget::Entry &e : target.entries)
        out << Text(family, e);
    return out;
}

} // namespace

class TstLineFraming : public QObject {
    Q_OBJECT
private slots:
    void framing_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("events"); // what the bytes give, before the family's good line

        QTest::newRow("compatible: garbage before") << int(Compatible) << QByteArray("xx@05\r\n")
                                                    << QStringList{"passing 5 at 0:00:05.000"};
        QTest::newRow("compatible: restart") << int(Compatible) << QByteArray("@05@06\r\n")
                                             << QStringList{"passing 6 at 0:00:05.000"};
        QTest::newRow("compatible: no CR") << int(Compatible) << QByteArray("@12\n@13\r\n")
                                           << QStringList{"passing 13 at 0:00:05.000"};
        QTest::newRow("compatible: overlong then valid")
            << int(Compatible) << (QByteArray("@") + QByteArray(2100, '9') + "\r\n@21\r\n")
            << QStringList{"passing 21 at 0:00:05.000"};

        QTest::newRow("AMB20: garbage before the record") << int(AMB20) << QByteArray("\xff\x00zz@151234567802\r\n", 21)
                                                          << QStringList{"passing 15 at 12:34:56.780"};
        QTest::newRow("AMB20: a new @ restarts the record") << int(AMB20) << QByteArray("@99@151234567802\r\n")
                                                            << QStringList{"passing 15 at 12:34:56.780"};
        QTest::newRow("AMB20: no CR") << int(AMB20) << QByteArray("@151234567802\n@00123456\r\n")
                                      << QStringList{"clock 12:34:56.000"};
        QTest::newRow("AMB20: overlong")
            << int(AMB20) << QByteArray("@15") + QByteArray(2100, '1') + QByteArray("\r\n@00123456\r\n")
            << QStringList{"clock 12:34:56.000"};

        QTest::newRow("AMBrc: no CR") << int(AMBrc) << QByteArray("\x01#\t1\t0\t25\txEF09\n") << QStringList{};
        QTest::newRow("AMBrc: no SOH") << int(AMBrc) << QByteArray("#\t1\t0\t25\txEF09\r\n") << QStringList{};
        QTest::newRow("AMBrc: garbage") << int(AMBrc) << QByteArray("\xff\xfe\t\r\n\x00zz\r\n", 10) << QStringList{};
        QTest::newRow("AMBrc: overlong record")
            << int(AMBrc) << QByteArray("\x01#\t1\t0\t") + QByteArray(2100, '7') + QByteArray("\txEF09\r\n")
            << QStringList{};

        QTest::newRow("TranX: LF without CR") << int(TranX) << QByteArray("#001EZ\n") << QStringList{};
        QTest::newRow("TranX: another start byte") << int(TranX) << QByteArray("@001EZ\r\n") << QStringList{};
        QTest::newRow("TranX: garbage") << int(TranX) << QByteArray("\xff\x00\r\n zz\r\n", 8) << QStringList{};
        QTest::newRow("TranX: garbage past 2000 bytes") << int(TranX) << QByteArray(2500, 'z') << QStringList{};
        QTest::newRow("TranX: overlong status line")
            << int(TranX) << "#001E" + QByteArray(2100, '1') + "\r\n" << QStringList{};

        QTest::newRow("XTra: no CR") << int(XTra) << QByteArray("$1/S55:0\\LAP1,2,100000,4,5,6ab\n") << QStringList{};
        QTest::newRow("XTra: garbage") << int(XTra) << QByteArray("\xff\x00\r\n zz\r\n", 8) << QStringList{};
        QTest::newRow("XTra: overlong")
            << int(XTra) << "$1/S55:0\\LAP1,2,100000," + QByteArray(2100, '1') + "\r\n" << QStringList{};
    }
    void framing()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, events);
        const FamilyLines lines = LinesOf(family);
        PseudoTerminal pty;
        RecordingTarget target;
        DecoderPort port{QString::number(pty.comNumber()), pty.comNumber(), family, 1, {}, {}, {}};
        port.transport = ChooseTransport(family, port.portText, port.comNumber);
        std::unique_ptr<TThSeriale> reader = FamilyFor(family).create(port);
        reader->SetClock([] { return PcMs; });
        reader->Launch();
        reader->SetTargetWindow(&target);
        if (!lines.sync.isEmpty()) {
            // A still clock gives the session its one tick, and no other.
            reader->StartSession();
            QVERIFY(target.waitFor(ClockEvent, 1));
            pty.write(lines.sync);
            QTRY_VERIFY(reader->Ready);
            target.clear();
        }
        pty.write(bytes);
        // Again while it does not come: after an overlong line a family may
        // throw away what waits, the good line with it.
        bool came = false;
        for (int attempt = 0; attempt < 20 && !came; ++attempt) {
            pty.write(lines.probe);
            QDeadlineTimer deadline(500);
            while (!(came = Texts(family, target).contains(lines.probeEvent)) && !deadline.hasExpired())
                QTest::qWait(5);
        }
        QVERIFY2(came, qPrintable(Texts(family, target).join(", ")));
        const QStringList got = Texts(family, target);
        QCOMPARE(got.mid(0, got.indexOf(lines.probeEvent)), events);
        QCOMPARE(reader->ErrorCode.load(), 0);
    }
};

QTEST_MAIN(TstLineFraming)
#include "tst_lineframing.moc"
