// The P3 wire format: framing, escaping, CRC, field lengths, the records the
// station reads, the requests it sends, and the order of passings.

#include "codec/P3PassingOrder.h"
#include "codec/P3Records.h"
#include "codec/ResumePoint.h"
#include "support/P3Capture.h"

#include <QTest>

using namespace codec;

namespace {

// Checks the P3 codec in both directions: built payloads are encoded and compared with literal
// wire bytes, and wire bytes are decoded and read back as passings, statuses, versions and
// details. The static helpers turn spaced hex into bytes and push payloads through encoder and
// decoder, so the reader tests also cross escaping and CRC. Qt Test pairs a slot with its _data
// slot and runs it once per row. Recorded captures are compared with expected passings, and a
// small script language drives P3PassingOrder through gaps, resends, reconnects and timeouts.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Gives back the frame even when decoding failed. The failure is only logged, so a caller goes on
// with whatever the decoder had filled in, and the test fails later in its own comparisons. Tests
// that are about the error itself call DecodeP3Frame directly.
P3Frame decoded(const QByteArray &wire)
{
    const P3Decoded d = DecodeP3Frame(wire);
    if (!d.ok())
        qWarning() << "frame did not decode:" << wire.toHex(' ');
    return d.frame;
}

// Sends a payload through the encoder and straight back through the decoder. A mismatch in a test
// using this can therefore come from the framing as well as from the record reader.
P3Frame framed(const P3Payload &payload) { return decoded(EncodeP3Frame(payload)); }

// A fixed locale keeps the expected dates independent of the machine running the test. Italian
// puts the day first, so 2 March 2019 must come out as 02/03/19.
const QLocale italian(QLocale::Italian, QLocale::Italy);

} // namespace

// Registers the struct with Qt's type system so that passingRecordReadsBack can carry whole
// passings in a data column. The macro has to stand outside any namespace, hence the qualified
// name.
Q_DECLARE_METATYPE(codec::P3Passing)

class TstP3Codec : public QObject {
    Q_OBJECT
private slots:
    void requests_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("wire");
        // Reading the bytes: 8E starts the frame, 02 and two zero bytes follow, then the CRC
        // 0x3464 with its low byte first, two flag bytes, the record type 0x0024 low byte first,
        // the fields 04 and 01 with length 0, and 8F as the end. A request names the fields it
        // wants by sending them empty.
        QTest::newRow("time") << P3TimeRequest() << hex("8E 02 00 00 64 34 00 00 24 00 04 00 01 00 8F");
        QTest::newRow("version") << P3VersionRequest()
                                 << hex("8E 02 00 00 A1 2E 00 00 03 00 01 00 02 00 03 00 04 00 8F");
        QTest::newRow("details") << P3DetailsRequest()
                                 << hex("8E 02 00 00 57 06 00 00 4A 00 01 00 02 00 04 00 07 00 8F");
        // value() yields an empty array when the list is too short, so a missing request shows up
        // as a failed comparison instead of an index out of range.
        const QList<QByteArray> search = P3SearchRequests();
        QTest::newRow("search version") << search.value(0)
                                        << hex("8E 02 00 00 46 21 00 00 03 00 01 00 02 00 03 00 04 00 0C 00 8F");
        QTest::newRow("search details") << search.value(1) << hex("8E 02 00 00 83 39 00 00 4A 00 01 00 02 00 8F");
        QTest::newRow("search network")
            << search.value(2)
            << hex("8E 02 00 00 0B E9 00 00 16 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 8F");
        // 157829 is 0x26885 and travels low byte first as 85 68 02 00. Field 01 holds the first
        // number and field 02 the last; here both are the same, which asks for a single passing.
        QTest::newRow("resend range") << P3ResendRequest(157829, 157829, true)
                                      << hex("8E 02 00 00 64 3F 00 00 04 00 01 04 85 68 02 00 02 04 85 68 02 00 8F");
        // With the last argument false, field 02 is left out altogether and the 0 given as the end
        // is not sent. 101 is 0x65.
        QTest::newRow("resend open") << P3ResendRequest(101, 0, false)
                                     << hex("8E 02 00 00 60 45 00 00 04 00 01 04 65 00 00 00 8F");
        const QList<QByteArray> network = P3NetworkConfigRequests(hex("13 18 04"), 0xC0A80132, 0xFFFFFF00);
        QTest::newRow("network settings")
            << network.value(0)
            << hex("8E 02 00 00 CB 5A 00 00 16 00 02 04 32 01 A8 C0 03 04 00 FF FF FF 04 04 00 00 00 00 05 04 00 00 "
                   "00 00 81 04 13 18 04 00 8F");
        // The second message has record type 0 and carries nothing but the decoder id.
        QTest::newRow("network apply") << network.value(1)
                                       << hex("8E 02 00 00 80 06 00 00 00 00 81 04 13 18 04 00 8F");
    }
    void requests()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, wire);
        // Comparing spaced hex text instead of raw bytes makes a failure readable in the test log.
        QCOMPARE(EncodeP3Frame(payload).toHex(' '), wire.toHex(' '));
    }

    void escapes_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("wire");
        // 8E, which would otherwise look like the start of a frame, is sent as 8D followed by the
        // byte plus 0x20: 8E becomes 8D AE.
        QTest::newRow("8E in a value") << P3Payload(P3Type::Time).add(0x01, 0x8E, 1).bytes()
                                       << hex("8E 02 00 00 CE E3 00 00 24 00 01 01 8D AE 8F");
        // The 8F inside travels as 8D AF and does not end the frame.
        QTest::newRow("8F in a value") << P3Payload(P3Type::Time).add(0x01, 0x8F, 1).bytes()
                                       << hex("8E 02 00 00 CE E2 00 00 24 00 01 01 8D AF 8F");
    }
    void escapes()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, wire);
        QCOMPARE(EncodeP3Frame(payload).toHex(' '), wire.toHex(' '));
        const P3Decoded d = DecodeP3Frame(wire);
        QVERIFY(d.ok());
        // The decoded bytes are already unescaped and still include the framing. Eight bytes
        // precede the payload (start, version, two length bytes, two CRC bytes, two flag bytes)
        // and one end byte follows, hence offset 8 and size minus 9.
        QCOMPARE(d.frame.bytes.mid(8, d.frame.bytes.size() - 9), payload);
        // The payload ends with the one-byte value, so its last byte is the expected number. The
        // cast through uint8_t matters where char is signed: without it 0x8E would widen to a huge
        // 64-bit value.
        QCOMPARE(d.frame.number(0x01), uint64_t(uint8_t(payload.back())));
    }
    // Escaping covers the header too, so the decoder has to undo it before it reads the CRC. This
    // frame also carries 0x33 in its length bytes, which is its size of 51 bytes before escaping
    // (53 on the wire), while the requests above carry zero there.
    void escapedCrcOfARealFrame()
    {
        // From the capture: its CRC is 0xD48F, sent as 8D AF D4, and its
        // passing number 0x688F as 8D AF 68.
        const P3Frame f = decoded(hex("8e0233008dafd40000010001048daf68020003042f7934000408f0e5ad831f8305000502"
                                      "9b0006021d00080200008104131804008f"));
        QCOMPARE(f.recordType, P3Type::Passing);
        QCOMPARE(f.number(0x01), uint64_t(0x2688F));
        QCOMPARE(f.number(0x03), uint64_t(3438895));
    }

    void badFrames_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("error");
        // The request for the time with its first CRC byte raised from 64 to 65; the next row
        // keeps the CRC and alters a field id instead. Both have sound framing, so the result is
        // BadCrc and not Malformed.
        QTest::newRow("wrong CRC byte") << hex("8E 02 00 00 65 34 00 00 24 00 04 00 01 00 8F") << int(P3Error::BadCrc);
        QTest::newRow("payload changed") << hex("8E 02 00 00 64 34 00 00 24 00 04 00 02 00 8F") << int(P3Error::BadCrc);
        // Just one byte of the two-byte record type is present. The CRC is still the one of the
        // full request, yet the expected answer is Malformed.
        QTest::newRow("no record type") << hex("8E 02 00 00 64 34 00 00 24 8F") << int(P3Error::Malformed);
        QTest::newRow("no start") << hex("02 00 00 64 34 00 00 24 00 04 00 01 00 8F") << int(P3Error::Malformed);
        QTest::newRow("no end") << hex("8E 02 00 00 64 34 00 00 24 00 04 00 01 00") << int(P3Error::Malformed);
        // 8D must be followed by the byte it escapes. Here the end marker comes next, so there is
        // nothing to restore.
        QTest::newRow("escape at the end") << hex("8E 02 00 00 64 34 00 00 24 00 04 00 01 8D 8F")
                                           << int(P3Error::Malformed);
        QTest::newRow("nothing") << QByteArray() << int(P3Error::Malformed);
    }
    void badFrames()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, error);
        QCOMPARE(int(DecodeP3Frame(wire).error), error);
    }

    void wideFieldLengths()
    {
        // Bit 0 of the flags: every field length takes 4 bytes.
        const P3Frame f = decoded(hex("8e0200005d9f010001000104000000070000000304000000d20400000408000000404b4c0000"
                                      "0000008f"));
        QCOMPARE(f.flags & 1, 1);
        const P3Passing p = ReadP3Passing(f);
        QCOMPARE(p.passingNo.value_or(0), 7u);
        QCOMPARE(p.transp, 1234);
        QCOMPARE(p.timeUs, uint64_t(5000000));
        // And the way back.
        P3Payload wide(P3Type::Passing, true);
        wide.add(0x01, 7, 4).add(0x03, 1234, 4).add(0x04, 5000000, 8);
        QCOMPARE(ReadP3Passing(framed(wide)).transp, 1234);
        // 8 header bytes, 2 for the type, 9 for each of the two four-byte fields (id, 4 length
        // bytes, value), 13 for the eight-byte field and 1 end byte make 42. No byte in this frame
        // needs escaping, or the size would grow.
        QCOMPARE(EncodeP3Frame(wide).size(), 42);
    }

    void fieldWalk_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("ids");
        QTest::newRow("two fields") << hex("01 00 01 01 AA 03 02 BB CC") << hex("01 03");
        // Field 03 claims five bytes but one is left. The walk stops there and keeps what it had
        // already read, so 01 is still reported.
        QTest::newRow("length past the end") << hex("01 00 01 01 AA 03 05 BB") << hex("01");
        QTest::newRow("length byte missing") << hex("01 00 01 01 AA 03") << hex("01");
        // The encoder escapes this 8F, so it reaches the field walk as an ordinary payload byte.
        // In the place of an id it ends the walk, and the bytes 01 BB after it are not read as a
        // field.
        QTest::newRow("8F where an id belongs") << hex("01 00 01 01 AA 8F 01 BB") << hex("01");
        // A length of zero is a valid field, and the ids come back in the order sent, 04 before
        // 01.
        QTest::newRow("empty values") << hex("24 00 04 00 01 00") << hex("04 01");
        QTest::newRow("no fields") << hex("02 00") << QByteArray();
    }
    void fieldWalk()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, ids);
        QByteArray seen;
        for (const P3Field &f : decoded(EncodeP3Frame(payload)).fields)
            seen.append(char(f.id));
        QCOMPARE(seen.toHex(' '), ids.toHex(' '));
    }
    // A number holds at most 64 bits, so number() takes the first eight bytes, low byte first, and
    // leaves out 09 and 0A. text() still returns the ten bytes in full.
    void longValueReadsItsFirstEightBytes()
    {
        const P3Frame f = framed(P3Payload(P3Type::Passing).add(0x04, hex("01 02 03 04 05 06 07 08 09 0A")));
        QCOMPARE(f.number(0x04), uint64_t(0x0807060504030201));
        QCOMPARE(f.text(0x04).size(), 10);
    }

    void captures_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<int>("statusRecords");
        QTest::newRow("short") << "capture-short" << 288;
        QTest::newRow("long") << "capture-long" << 1304;
    }
    void captures()
    {
        QFETCH(QString, capture);
        QFETCH(int, statusRecords);
        const QList<QByteArray> frames =
            ReadHexFrames(QStringLiteral(KESTRINO_TEST_FIXTURES "/p3/%1.hex").arg(capture));
        const QList<ExpectedPassing> expected =
            ReadExpectedPassings(QStringLiteral(KESTRINO_TEST_FIXTURES "/p3/%1.passings.csv").arg(capture));
        QVERIFY(!frames.isEmpty() && !expected.isEmpty());
        const int64_t reference = int64_t(expected.first().decoderTimeUs) - 1000000;
        int statuses = 0;
        QList<P3Passing> passings;
        for (const QByteArray &wire : frames) {
            const P3Decoded d = DecodeP3Frame(wire);
            QVERIFY2(d.ok(), wire.toHex().constData());
            QCOMPARE(d.frame.number(P3DecoderIdField), uint64_t(0x41813));
            if (d.frame.recordType == P3Type::Passing)
                passings.append(ReadP3Passing(d.frame));
            if (d.frame.recordType == P3Type::Status) {
                const P3Status s = ReadP3Status(d.frame);
                QVERIFY(s.noise >= 0 && s.temperature > 0 && s.inputVolt > 10.0f && s.gpsSync.has_value());
                ++statuses;
            }
        }
        QCOMPARE(statuses, statusRecords);
        QCOMPARE(passings.size(), expected.size());
        for (int i = 0; i < passings.size(); ++i) {
            const P3Passing &p = passings[i];
            const ExpectedPassing &e = expected[i];
            QCOMPARE(p.passingNo.value_or(0), e.passingNo);
            QCOMPARE(p.transp, e.transponder);
            QCOMPARE(p.timeUs, e.decoderTimeUs);
            QCOMPARE(p.hits, e.hits);
            QCOMPARE(p.strength, e.strength);
            QCOMPARE(p.flags, e.flags);
            QCOMPARE(EventTimeText((int64_t(p.timeUs) - reference) / 1000), e.eventTime);
        }
    }

    void passingFields_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("transp");
        QTest::addColumn<float>("trVolt");
        QTest::addColumn<float>("trTemp");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("extra");
        // Starts each row from passing number 9 and transponder 777, so a result of 777 shows that
        // a later code text was not used.
        auto passing = [] { return P3Payload(P3Type::Passing).add(0x01, 9, 4).add(0x03, 777, 4); };
        QTest::newRow("number only") << passing().bytes() << 777 << -1.0f << -1.0f << 0 << 0;
        // A code text with a dash as its third character replaces the numeric transponder by the
        // number after the dash. Blanks around that number are ignored, as the next row shows.
        QTest::newRow("code text") << passing().add(0x0A, QByteArray("AB-123456")).bytes() << 123456 << -1.0f
                                   << -1.0f << 0 << 0;
        QTest::newRow("code text blanks") << passing().add(0x0A, QByteArray("AB- 42 ")).bytes() << 42 << -1.0f
                                          << -1.0f << 0 << 0;
        // The dash is in place but no number follows. The result is then 11, neither the 777 sent
        // before nor 0.
        QTest::newRow("code text no number") << passing().add(0x0A, QByteArray("AB-x")).bytes() << 11 << -1.0f
                                             << -1.0f << 0 << 0;
        QTest::newRow("dash not third") << passing().add(0x0A, QByteArray("ABC-1")).bytes() << 777 << -1.0f
                                        << -1.0f << 0 << 0;
        // Three characters leave nothing after the dash, so the text is ignored and 777 stays.
        QTest::newRow("too short") << passing().add(0x0A, QByteArray("AB-")).bytes() << 777 << -1.0f << -1.0f << 0
                                   << 0;
        // The order of fields decides: here field 03 comes after the code text, so its 9 wins over
        // the 5. In the rows above the code text comes last and wins.
        QTest::newRow("number after code")
            << P3Payload(P3Type::Passing).add(0x0A, QByteArray("AB-5")).add(0x03, 9, 4).bytes() << 9 << -1.0f
            << -1.0f << 0 << 0;
        // Voltage is sent in tenths, so 37 gives 3.7. Temperature is sent with 100 added: 125
        // gives 25 degrees, and 95 in the next row gives -5. A reading of -1 stands for a field
        // that was not sent.
        QTest::newRow("voltage and temperature")
            << passing().add(0x30, 37, 1).add(0x31, 125, 1).bytes() << 777 << 3.7f << 25.0f << 0 << 0;
        QTest::newRow("cold transponder") << passing().add(0x31, 95, 1).bytes() << 777 << -1.0f << -5.0f << 0 << 0;
        QTest::newRow("flags and extra") << passing().add(0x08, 3, 2).add(0x40, 12, 2).bytes() << 777 << -1.0f
                                         << -1.0f << 3 << 12;
    }
    void passingFields()
    {
        QFETCH(QByteArray, payload);
        const P3Passing p = ReadP3Passing(decoded(EncodeP3Frame(payload)));
        QTEST(p.transp, "transp");
        QTEST(p.trVolt, "trVolt");
        QTEST(p.trTemp, "trTemp");
        QTEST(p.flags, "flags");
        QTEST(p.extra, "extra");
    }

    // What a decoder (or the simulator playing one) sends comes back as it was.
    void passingRecordReadsBack_data()
    {
        QTest::addColumn<P3Passing>("passing");
        P3Passing numbered;
        numbered.passingNo = 157829;
        numbered.transp = 5691251;
        numbered.timeUs = 1551542807933000;
        numbered.strength = 120;
        numbered.hits = 33;
        numbered.flags = 1;
        QTest::newRow("numbered, battery low") << numbered;
        // Leaves the number and the measurements at their defaults. They must come back unchanged,
        // so the missing number has to return as an empty optional and not as 0.
        P3Passing bare;
        bare.transp = 12;
        bare.timeUs = 42;
        QTest::newRow("no number, nothing measured") << bare;
    }
    void passingRecordReadsBack()
    {
        QFETCH(P3Passing, passing);
        const P3Frame f = decoded(EncodeP3Frame(P3PassingRecord(passing, 0x0AC0DE), true));
        QCOMPARE(f.recordType, P3Type::Passing);
        QCOMPARE(f.number(P3DecoderIdField), uint64_t(0x0AC0DE));
        const P3Passing p = ReadP3Passing(f);
        QCOMPARE(p.passingNo, passing.passingNo);
        QCOMPARE(p.transp, passing.transp);
        QCOMPARE(p.timeUs, passing.timeUs);
        QCOMPARE(p.strength, passing.strength);
        QCOMPARE(p.hits, passing.hits);
        QCOMPARE(p.flags, passing.flags);
    }

    void statusFields_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("noise");
        QTest::addColumn<float>("temperature");
        QTest::addColumn<float>("inputVolt");
        QTest::addColumn<int>("gps");        // -1: not carried
        QTest::addColumn<int>("satellites"); // -1: not carried
        // Field 06 with the value 3 means synchronised, while 2 in the last row means not. Input
        // voltage is in tenths, so 124 gives 12.4; the temperature 22 is taken as it is, unlike a
        // transponder's.
        QTest::newRow("all") << P3Payload(P3Type::Status)
                                    .add(0x01, 40, 2)
                                    .add(0x06, 3, 1)
                                    .add(0x07, 22, 2)
                                    .add(0x0A, 7, 1)
                                    .add(0x0C, 124, 1)
                                    .bytes()
                             << 40 << 22.0f << 12.4f << 1 << 7;
        QTest::newRow("none") << P3Payload(P3Type::Status).bytes() << -1 << -1.0f << -1.0f << -1 << -1;
        QTest::newRow("no sync") << P3Payload(P3Type::Status).add(0x06, 2, 1).bytes() << -1 << -1.0f << -1.0f << 0
                                 << -1;
    }
    void statusFields()
    {
        QFETCH(QByteArray, payload);
        const P3Status s = ReadP3Status(decoded(EncodeP3Frame(payload)));
        QTEST(s.noise, "noise");
        QTEST(s.temperature, "temperature");
        QTEST(s.inputVolt, "inputVolt");
        // Folds the optional into the three values of the column: -1 absent, 0 no sync, 1 sync.
        QTEST(s.gpsSync ? int(*s.gpsSync) : -1, "gps");
        QTEST(s.satellites.value_or(-1), "satellites");
    }

    void buildDate_data()
    {
        QTest::addColumn<quint64>("seconds");
        QTest::addColumn<QDate>("date");
        QTest::newRow("epoch") << quint64(0) << QDate(1970, 1, 1);
        // 1551571200 is exactly 17958 days of 86400 seconds, so one second less must still fall on
        // 2 March.
        QTest::newRow("last second of a day") << quint64(1551571199) << QDate(2019, 3, 2);
        QTest::newRow("next day") << quint64(1551571200) << QDate(2019, 3, 3);
        // The largest 64-bit count has no calendar date. The invalid QDate in this row stands for
        // an empty result.
        QTest::newRow("beyond the calendar") << ~quint64(0) << QDate();
    }
    void buildDate()
    {
        QFETCH(quint64, seconds);
        QFETCH(QDate, date);
        const std::optional<QDate> got = P3DateFromSeconds(seconds);
        QCOMPARE(got.has_value(), date.isValid());
        if (got)
            QCOMPARE(*got, date);
    }

    void decoderTexts()
    {
        const P3Version v = ReadP3Version(framed(P3Payload(P3Type::Version)
                                                     .add(0x01, 0x41813, 4)
                                                     .add(0x02, QByteArray("ProChip"))
                                                     .add(0x03, QByteArray("4.2"))
                                                     .add(0x04, 1551571199, 4)));
        QCOMPARE(P3DecoderInfo(v, italian), QByteArray("0x41813 \"ProChip\" \"4.2\" 02/03/19"));
        const P3Details d = ReadP3Details(framed(
            P3Payload(P3Type::Details).add(0x01, QByteArray("Finish")).add(0x02, 0x2A, 4).add(0x04, 3, 4)));
        QCOMPARE(P3DecoderDetails(d), QByteArray("0x2a \"Finish\" 3"));
        const P3Frame f = framed(P3Payload(P3Type::Status).add(0x01, 40, 2).add(0x02, QByteArray("ab")));
        // Debug text shows a field both as a number and as raw characters. 40 in two bytes is "("
        // and a NUL; "ab" read low byte first is 0x6261, or 25185. The NUL is appended separately
        // because inside a plain literal it would cut the text short.
        QCOMPARE(P3DebugText(f), QByteArray("<1 = 40,\"(") + '\0' + "\"><2 = 25185,\"ab\">");
    }

    void discoveryLines_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("line"); // empty: no line
        const QByteArray id = hex("13 18 04 00");
        // The MAC is the fixed start 00-04-B7 followed by the low three id bytes in reverse, so 13
        // 18 04 00 ends in 04-18-13.
        QTest::newRow("version") << P3Payload(P3Type::Version)
                                        .add(0x02, QByteArray("ProChip"))
                                        .add(0x03, QByteArray("4.2"))
                                        .add(0x04, 1551571199, 4)
                                        .add(P3DecoderIdField, id)
                                        .bytes()
                                 << "MAC: 00-04-B7-04-18-13; Desc: \"ProChip\"; Ver: \"4.2\"; Rel: 02/03/19";
        // Without fields the line is still produced: the id counts as zero, the texts are empty,
        // and a build time of 0 gives 01/01/70.
        QTest::newRow("version without fields") << P3Payload(P3Type::Version).bytes()
                                                << "MAC: 00-04-B7-00-00-00; Desc: \"\"; Ver: \"\"; Rel: 01/01/70";
        // The index shows only the low byte: 0x103 is printed as 3.
        QTest::newRow("details") << P3Payload(P3Type::Details)
                                        .add(0x01, QByteArray("Finish"))
                                        .add(0x02, 0x103, 2)
                                        .add(P3DecoderIdField, id)
                                        .bytes()
                                 << "MAC: 00-04-B7-04-18-13; Name: \"Finish\"; Index: 3";
        auto network = [&](int obtained) {
            return P3Payload(P3Type::NetworkSettings)
                .add(0x07, uint64_t(obtained), 1)
                .add(0x08, 0xC0A80132, 4)
                .add(0x09, 0xFFFFFF00, 4)
                .add(P3DecoderIdField, id)
                .bytes();
        };
        const QString prefix = "MAC: 00-04-B7-04-18-13; Active IP: 192.168.1.50; Active Subnet: 255.255.255.0; ";
        QTest::newRow("static") << network(1) << prefix + "Obtained: Static";
        QTest::newRow("dhcp") << network(2) << prefix + "Obtained: DHCP";
        QTest::newRow("apipa") << network(3) << prefix + "Obtained: APIPA";
        // A code other than 1, 2 or 3 is shown as a dash, and so is a missing one in the row
        // below.
        QTest::newRow("unknown") << network(9) << prefix + "Obtained: -";
        QTest::newRow("empty network") << P3Payload(P3Type::NetworkSettings).bytes()
                                       << "MAC: 00-04-B7-00-00-00; Active IP: 0.0.0.0; Active Subnet: 0.0.0.0; "
                                          "Obtained: -";
        QTest::newRow("error") << P3Payload(P3Type::Error).add(0x01, 1, 2).bytes() << "";
        QTest::newRow("passing") << P3Payload(P3Type::Passing).add(0x01, 1, 4).bytes() << "";
    }
    void discoveryLines()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, line);
        const std::optional<QString> got = P3DiscoveryLine(decoded(EncodeP3Frame(payload)), italian);
        QCOMPARE(got.value_or(QString()), line);
    }

    // The order of passings, as a script: "N" a passing numbered N (time
    // N ms unless "N@T"), "end" the decoder ended a resend, "refused" it
    // refused one, "reconnect" (with "@T": the session began at T),
    // "wait:MS" time passes, "replay:F" a replay
    // from F, "resume:N@T" a start from the resume point N at time T (with
    // "~S": passings up to S are stale). The outcome lists
    // "+N" released, "held:N", "repeat:N", "renumbered", "ask:F-T" (open:
    // "ask:F-") and "lost:F-T".
    void passingOrder_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("in order") << "1 2 3" << "+1 +2 +3";
        QTest::newRow("any first number") << "157777 157778" << "+157777 +157778";
        QTest::newRow("gap filled") << "1 4 5 2 3 end" << "+1 held:4 ask:2-3 held:5 +2 +3 +4 +5";
        QTest::newRow("gap not filled") << "1 4 end 5" << "+1 held:4 ask:2-3 lost:2-3 +4 +5";
        QTest::newRow("gap partly filled") << "1 5 3 end" << "+1 held:5 ask:2-4 held:3 lost:2-2 lost:4-4 +3 +5";
        QTest::newRow("repeats") << "1 2 2 3 1" << "+1 +2 repeat:2 +3 repeat:1";
        QTest::newRow("repeat while held") << "1 3 3" << "+1 held:3 ask:2-2 repeat:3";
        QTest::newRow("numbers start afresh") << "100 101 1@500 2@501" << "+100 +101 renumbered +1 +2";
        QTest::newRow("reconnect") << "5 reconnect 6 7 end 8" << "+5 ask:6- +6 +7 +8";
        QTest::newRow("live passing first") << "5 reconnect 8 6 7 end" << "+5 ask:6- held:8 +6 +7 +8";
        QTest::newRow("reconnect before any") << "reconnect 3 4" << "+3 +4";
        // The link dropped before the session's first passing (session begun
        // at decoder time 2000): the decoder's whole memory is asked for and
        // what it made before 2000 is taken as seen.
        QTest::newRow("reconnect before any, session start known")
            << "reconnect@2000 3@3500 1@1500 2@2500 end 4@4500" << "ask:1- held:3 repeat:1 +2 +3 +4";
        QTest::newRow("reconnect before any, memory starting high")
            << "reconnect@2000 503@3500 500@1000 501@1500 502@2500 end" << "ask:1- held:503 repeat:500 repeat:501 +502 +503";
        QTest::newRow("silent decoder") << "1 3 wait:5001" << "+1 held:3 ask:2-2 lost:2-2 +3";
        QTest::newRow("progress is patience")
            << "1 4 wait:3000 2 wait:3000 3" << "+1 held:4 ask:2-3 +2 +3 +4";
        // Live passings keep coming while the decoder ignores the request:
        // they are no answer, so the wait still ends.
        QTest::newRow("busy track, silent decoder")
            << "1 3 wait:3000 4 wait:3000 5" << "+1 held:3 ask:2-2 held:4 lost:2-2 +3 +4 +5";
        QTest::newRow("replay") << "10 11 12 replay:5 5 6 13 end 14" << "+10 +11 +12 +5 +6 held:13 +13 +14";
        QTest::newRow("replay of a recording") << "replay:0 157777 157778 end 157779" << "+157777 +157778 +157779";
        QTest::newRow("replay below its start") << "replay:5 4 5" << "repeat:4 +5";
        QTest::newRow("resume") << "resume:500@500 500@500 501 502 end" << "ask:500- repeat:500 +501 +502";
        QTest::newRow("resume kept by an earlier version") << "resume:500 501 end" << "ask:501- +501";
        // The decoder's memory was cleared: it answers without the resume
        // point's own passing, and everything it numbered since is new.
        QTest::newRow("resume, decoder cleared")
            << "resume:500@9000 end 1@9100 2@9200 end 3@9300" << "ask:500- ask:1- +1 +2 +3";
        QTest::newRow("resume, cleared decoder told by a live passing")
            << "resume:50@9000 3@9300 1@9100 2@9200 end" << "ask:50- renumbered ask:1-2 +1 +2 +3";
        QTest::newRow("resume, passings of the count before are stale")
            << "resume:50@9000 end 7@8000 1@9100" << "ask:50- ask:1- repeat:7 +1";
        // Two karts crossed in the same millisecond and the station stopped
        // between them: the one numbered after the resume point is new.
        QTest::newRow("resume, a passing in the last stored one's millisecond")
            << "resume:500@9000~8999 500@9000 501@9000 502@9100 end" << "ask:500- repeat:500 +501 +502";
        QTest::newRow("resume refused tells nothing") << "resume:500@9000 refused 501@9501" << "ask:500- +501";
        QTest::newRow("resume, passings made elsewhere")
            << "resume:500@500~20000 501@15000 502@19000 503@21000 end" << "ask:500- repeat:501 repeat:502 +503";
    }
    void passingOrder()
    {
        QFETCH(QString, script);
        QFETCH(QString, outcome);
        P3PassingOrder order;
        uint32_t now = 1000;
        QStringList log;
        auto note = [&](const P3PassingOrder::Step &step) {
            for (const auto &lost : step.lost)
                log << QStringLiteral("lost:%1-%2").arg(lost.from).arg(lost.to);
            for (const P3Passing &p : step.released)
                log << QStringLiteral("+%1").arg(*p.passingNo);
            if (step.ask)
                log << (step.ask->hasTo ? QStringLiteral("ask:%1-%2").arg(step.ask->from).arg(step.ask->to)
                                        : QStringLiteral("ask:%1-").arg(step.ask->from));
        };
        for (const QString &word : script.split(' ')) {
            if (word == "end") {
                note(order.ResendEnded());
            } else if (word == "refused") {
                note(order.ResendEnded(true));
            } else if (word.startsWith("resume:")) {
                const QString at = word.mid(7).section('~', 0, 0);
                const auto stale = word.contains('~') ? std::optional(word.section('~', 1).toULongLong())
                                                      : std::nullopt;
                const auto time = at.contains('@') ? std::optional(at.section('@', 1).toULongLong()) : std::nullopt;
                note(order.ResumeAfter(at.section('@', 0, 0).toUInt(), time, stale, now));
            } else if (word.startsWith("reconnect")) {
                const auto start = word.contains('@') ? std::optional(word.section('@', 1).toULongLong()) : std::nullopt;
                note(order.Reconnected(now, start));
            } else if (word.startsWith("wait:")) {
                now += word.mid(5).toUInt();
                note(order.Expire(now, 5000));
            } else if (word.startsWith("replay:")) {
                order.Replay(word.mid(7).toUInt(), now);
            } else {
                P3Passing p;
                p.passingNo = word.section('@', 0, 0).toUInt();
                p.timeUs = word.contains('@') ? word.section('@', 1).toULongLong() : *p.passingNo;
                const P3PassingOrder::Step step = order.Offer(p, now);
                if (step.verdict == P3PassingOrder::Verdict::Held)
                    log << QStringLiteral("held:%1").arg(*p.passingNo);
                else if (step.verdict == P3PassingOrder::Verdict::Repeat)
                    log << QStringLiteral("repeat:%1").arg(*p.passingNo);
                else if (step.verdict == P3PassingOrder::Verdict::Renumbered)
                    log << QStringLiteral("renumbered");
                note(step);
            }
        }
        QCOMPARE(log.join(' '), outcome);
    }

    // Where a decoder takes up at a station's start: the resume points as
    // the lap table keeps them, and the decoder's clock now (-1: untold).
    void resumeChoice_data()
    {
        using codec::ResumePoint;
        QTest::addColumn<QList<ResumePoint>>("points");
        QTest::addColumn<qlonglong>("nowMs");
        QTest::addColumn<QString>("choice"); // "N@T stale:S", flags, or "from now on"
        constexpr uint32_t id = 0x0AC0DE;
        constexpr qlonglong hour = 3600 * 1000;
        QTest::newRow("own point") << QList<ResumePoint>{{id, 1, 200, 5000}, {0x777, 1, 900, 9000}} << 9000LL
                                   << "200@5000 stale:4999";
        QTest::newRow("kept by an earlier version") << QList<ResumePoint>{{id, 1, 200, std::nullopt}} << 9000LL
                                                    << "200@- stale:-";
        QTest::newRow("decoder untold") << QList<ResumePoint>{{id, 1, 200, 5000}} << -1LL << "200@5000 stale:4999";
        QTest::newRow("new on this point") << QList<ResumePoint>{{id, 2, 200, 5000}} << 9000LL << "from now on";
        // Point 2 stored its passings up to 300 after point 1's 100: the
        // decoder takes up after 300 here.
        QTest::newRow("moved here from another point")
            << QList<ResumePoint>{{id, 1, 100, 1000}, {id, 2, 300, 5000}} << 9000LL << "300@5000 stale:4999 moved";
        QTest::newRow("moved away again")
            << QList<ResumePoint>{{id, 1, 400, 8000}, {id, 2, 300, 5000}} << 9000LL << "400@8000 stale:7999";
        // Lent to another track for two days: only the last 12 h are ours.
        QTest::newRow("back from another track")
            << QList<ResumePoint>{{id, 1, 100, 0}} << 60 * hour << QString("100@0 stale:%1 beyond").arg(48 * hour);
        QTest::newRow("within the horizon") << QList<ResumePoint>{{id, 1, 100, 0}} << 12 * hour << "100@0 stale:-1";
    }
    void resumeChoice()
    {
        QFETCH(QList<codec::ResumePoint>, points);
        QFETCH(qlonglong, nowMs);
        QFETCH(QString, choice);
        const codec::ResumeChoice got =
            codec::ChooseResumePoint(points, 0x0AC0DE, 1, nowMs < 0 ? std::nullopt : std::optional<int64_t>(nowMs));
        const auto text = [](std::optional<int64_t> v) { return v ? QString::number(*v) : QStringLiteral("-"); };
        QString said = QStringLiteral("from now on");
        if (got.from) {
            QCOMPARE(got.from->point, 1);
            said = QStringLiteral("%1@%2 stale:%3").arg(got.from->lastPassing).arg(text(got.from->lastTimeMs), text(got.staleUpToMs));
        }
        if (got.movedSince)
            said += " moved";
        if (got.beyondHorizon)
            said += " beyond";
        QCOMPARE(said, choice);
        QVERIFY(!codec::ChooseResumePoint(points, 0, 1, 0).from); // a decoder that has not said who it is
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstP3Codec)
#include "tst_p3codec.moc"
