// The reader framework: CRC, COM numbering, the manager's family table,
// the COM open errors and event delivery.

#include "codec/Crc16.h"
#include "codec/P3Records.h"
#include "decoders/ComPorts.h"
#include "decoders/Decoder.h"
#include "decoders/SerCompNT.h"
#include "support/AbsentComPort.h"
#include "support/Passings.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingTarget.h"

#include <QFileInfo>
#include <QSerialPort>

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

namespace {
// Posts one event of each record kind from its own thread and notes whether
// the target had handled each before the post returned.
class PostingReader : public TThSeriale {
public:
    explicit PostingReader(RecordingTarget &target) : TThSeriale(0, 0, 0, 'N', 0, 0, 3), target(target) {}
    ~PostingReader() override { StopThread(); }
    std::atomic<int> handledWhenReturned{0};

protected:
    void run() override
    {
        auto count = [this] { return target.entries.size(); };
        PostPassing({.point = 3,
                     .transp = 77,
                     .timeMs = ClockMs(1, 2, 3, 4),
                     .passingNo = 9,
                     .hits = 5,
                     .strength = 120,
                     .trVolt = 3.5f,
                     .trTemp = 21.0f,
                     .battlow = true});
        handledWhenReturned += count() == 1;
        PostDebug(3, 0x0001, "frame", QByteArray(5000, 'x'), 5000);
        handledWhenReturned += count() == 2;
        PostDiscovery(DiscoveryList{"a", "b"});
        handledWhenReturned += count() == 3;
    }

private:
    RecordingTarget &target;
};

// Hands over a long run of passings, as after a resend, one by one.
class BacklogReader : public TThSeriale {
public:
    static constexpr int Passings = 500;
    BacklogReader() : TThSeriale(0, 0, 0, 'N', 0, 0, 1) {}
    ~BacklogReader() override { StopThread(); }

protected:
    void run() override
    {
        for (int n = 1; n <= Passings; ++n)
            PostPassing({.point = 1, .transp = 12, .timeMs = n, .passingNo = n, .hits = 5, .strength = 120});
    }
};
} // namespace

class TstFramework : public QObject {
    Q_OBJECT
private slots:
    void crc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        QTest::newRow("abc") << QByteArray("abc") << 0xD278;
        QTest::newRow("abcd") << QByteArray("abcd") << 0x935B;
        QTest::newRow("nothing") << QByteArray() << 0xFFFF;
    }
    void crc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QCOMPARE(codec::Crc16(bytes), expected);
        QCOMPARE(codec::Crc16Text(bytes.constData()), expected);
        // Carried on over two pieces, the first of odd length.
        const auto all = std::span(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        const size_t cut = std::min<size_t>(1, all.size());
        QCOMPARE(codec::Crc16(all.subspan(cut), codec::SharedCrcTable(), codec::Crc16(all.first(cut))), expected);
    }
    void crcTextSignExtendsHighCharacters()
    {
        // A character from 0x80 up also flips the upper byte.
        const char text[] = {char(0x80), 0};
        const QByteArray bytes(1, char(0x80));
        QCOMPARE(codec::Crc16Text(text), uint16_t(codec::Crc16(bytes) ^ 0xFF00));
    }

    void comNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1") << 1 << "/dev/ttyS0";
        QTest::newRow("COM99") << 99 << "/dev/ttyS98";
        QTest::newRow("USB0") << 101 << "/dev/ttyUSB0";
        QTest::newRow("ACM3") << 204 << "/dev/ttyACM3";
        QTest::newRow("pts7") << 308 << "/dev/pts/7";
        QTest::newRow("gap") << 100 << "";
        QTest::newRow("none") << 0 << "";
    }
    void comNumbers()
    {
        QFETCH(int, number);
        QFETCH(QString, device);
        QCOMPARE(ComDevicePath(number), device);
        if (!device.isEmpty()) {
            QCOMPARE(ComNumberForDevice(device), number);
            QCOMPARE(ComNumberFromSetting(device), number);
        }
    }
    void comNumberFromSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("number");
        QTest::newRow("decimal") << "3" << 3;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("address") << "192.168.1.20" << 0;
        QTest::newRow("usb text") << "usb" << 0;
        QTest::newRow("unknown device") << "/dev/null" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void comNumberFromSetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, number);
        QCOMPARE(ComNumberFromSetting(setting), number);
    }
    void listComPortsFormsLines()
    {
        QStringList list{"keep"};
        ListComPorts(list);
        QCOMPARE(list.first(), QString("keep"));
        for (const QString &line : list.mid(1))
            QVERIFY2(line.contains(';') && line.section(';', 0, 0).toInt() > 0, qPrintable(line));
    }

    void transport_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("com");
        QTest::addColumn<int>("transport"); // -1: "Invalid port number (0)!"
        using T = DecoderTransport;
        QTest::newRow("P3 tcp") << 4 << "192.168.1.20" << 0 << int(T::Tcp);
        QTest::newRow("P3 com") << 4 << "3" << 3 << int(T::Com);
        QTest::newRow("P3 nothing") << 4 << "" << 0 << -1;
        QTest::newRow("P3 search") << 4 << "" << -1 << int(T::Search);
        QTest::newRow("MyWer tcp") << 8 << "10.0.0.9:4140" << 0 << int(T::Tcp);
        QTest::newRow("MyWer com wins") << 8 << "5" << 5 << int(T::Com);
        QTest::newRow("AMBrc usb") << 3 << "USB" << 0 << int(T::Usb);
        QTest::newRow("AMBrc usb lower") << 3 << "usb" << 0 << int(T::Usb);
        QTest::newRow("AMBrc com 0") << 3 << "0" << 0 << -1;
        QTest::newRow("X2 ignores com") << 6 << "10.0.0.1" << 0 << int(T::Sdk);
        QTest::newRow("compatible com 0") << 1 << "" << 0 << -1;
        QTest::newRow("AMB20 com") << 2 << "2" << 2 << int(T::Com);
        QTest::newRow("TranX com 0") << 5 << "x" << 0 << -1;
        QTest::newRow("XTra com") << 7 << "1" << 1 << int(T::Com);
        // An address is no way to reach a serial-only family.
        QTest::newRow("AMB20 address") << 2 << "10.0.0.9" << 0 << -1;
        QTest::newRow("keyboard 0") << 0 << "" << 0 << int(T::None);
        QTest::newRow("keyboard 9") << 9 << "7" << 7 << int(T::None);
    }
    void transport()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(int, com);
        QFETCH(int, transport);
        try {
            QCOMPARE(int(ChooseTransport(type, text, com)), transport);
        } catch (const DecoderError &e) {
            QCOMPARE(transport, -1);
            QCOMPARE(e.text(), QString("Invalid port number (0)!"));
        }
    }

    void searchReaderOnlyForFamiliesThatSearch_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("searches");
        for (const DecoderFamily &f : DecoderFamilies())
            QTest::newRow(f.name) << int(f.decoderType) << f.search;
        QTest::newRow("keyboard") << 0 << false;
    }
    void searchReaderOnlyForFamiliesThatSearch()
    {
        QFETCH(int, type);
        QFETCH(bool, searches);
        RecordingTarget target;
        if (!searches) {
            QVERIFY_THROWS_EXCEPTION(DecoderError, CreateSearchReader(type, &target));
            return;
        }
        const std::unique_ptr<TThSeriale> reader = CreateSearchReader(type, &target);
        QCOMPARE(reader->DecoderType, type);
        QCOMPARE(reader->DetectionPoint, int(NoPoint));
        // It asked no decoder anything: nothing came back to show.
        QTest::qWait(100);
        QVERIFY(target.entries.isEmpty());
    }

    void managerRefusesComZeroAndCreatesKeyboard()
    {
        RecordingTarget target;
        QVERIFY_THROWS_EXCEPTION(DecoderError, TDecoder(&target, "", 0, 1, 1, "SF", {}, {}));
        TDecoder keyboard(&target, "", 0, 9, 1, "SF", {}, {});
        QCOMPARE(keyboard.GetPortText(), QString("Kbd"));
        QCOMPARE(keyboard.GetDecoderType(), 9);
        QVERIFY(keyboard.IsOnline());
        // InitDecoder ran once, beside this thread: one status saying "alive".
        QTRY_VERIFY(!keyboard.Busy());
        QTRY_COMPARE(target.statuses().size(), 1);
        QCOMPARE(target.statuses().first().online, true);
        keyboard.InitDecoder(); // the manager's own does nothing
        QCOMPARE(target.statuses().size(), 1);
    }

    void missingComPortReportsInvalidHandle()
    {
        const int absent = AbsentComNumber();
        QVERIFY(absent);
        RecordingTarget target;
        TDecoder d(&target, QString::number(absent), absent, 1, 1, "SF", {}, {});
        QCOMPARE(d.OpenError(), QStringLiteral("Error opening COM (%1).\nInvalid Handle!").arg(absent));
        QCOMPARE(d.reader()->ErrorCode.load(), int(TThSeriale::ErrOpen));
        QCOMPARE(d.GetPortText(), QString("Com: 0"));
        QVERIFY(!d.reader()->isRunning());
    }

    void deliveryIsSynchronousAndCopiesRecords()
    {
        RecordingTarget target;
        PostingReader reader(target);
        reader.SetTargetWindow(&target);
        reader.Launch();
        QVERIFY(target.waitFor(DiscoveryEvent, 1));
        QVERIFY(reader.wait(5000));
        QCOMPARE(reader.handledWhenReturned.load(), 3);
        const auto &passing = target.entries.at(0).passing;
        QCOMPARE(passing.transp, 77);
        QCOMPARE(passing.timeMs, ClockMs(1, 2, 3, 4));
        QCOMPARE(passing.strength, 120);
        QVERIFY(passing.battlow);
        QCOMPARE(passing.trTemp, 21.0f);
        const auto &debug = target.entries.at(1).debug;
        QCOMPARE(debug.length, 5000);
        QCOMPARE(debug.data.size(), 2000);
        QCOMPARE(debug.recordType, 1);
        QCOMPARE(target.entries.at(2).discovery, QStringList({"a", "b"}));
    }

    void markerWhileTheDecoderStreams_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("compatible") << 1 << QByteArray("@12\r\n");
        QTest::newRow("AMB20 time records") << 2 << QByteArray("@00123456\r\n");
        QTest::newRow("AMBrc status") << 3 << QByteArray("\x01#\t1\t0\t25\txEF09\r\n");
        QTest::newRow("TranX status") << 5 << QByteArray("#001EX\r\n");
        QTest::newRow("XTra repeats") << 7 << QByteArray("$1/S55:0\\LAP1,2,100000,4,5,6ab\r\n");
        QTest::newRow("MyWer status") << 8 << QByteArray(1, '\0') + char(81) + QByteArray(23, '\0') + "\r\n";
    }
    void markerWhileTheDecoderStreams()
    {
        // A pack crossing the line keeps the decoder talking without a
        // pause; the race start asked for meanwhile must not wait for the
        // last kart to pass.
        QFETCH(int, type);
        QFETCH(QByteArray, line);
        PseudoTerminal pty;
        RecordingTarget target;
        DecoderPort port{QString::number(pty.comNumber()), pty.comNumber(), type, 1, {}, {}, {}};
        port.transport = ChooseTransport(type, port.portText, port.comNumber);
        std::unique_ptr<TThSeriale> reader = FamilyFor(type).create(port);
        QCOMPARE(reader->ErrorCode.load(), 0);
        reader->Launch();
        reader->SetTargetWindow(&target);
        reader->StartSession();
        std::atomic<bool> streaming{true};
        std::thread decoder([&] {
            while (streaming) {
                pty.write(line);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        reader->RequestMarker(-1);
        const bool marked = QTest::qWaitFor([&] {
            const QList<Passing> passings = target.passings();
            return std::any_of(passings.begin(), passings.end(), [](const Passing &e) { return e.transp == -1; });
        });
        streaming = false;
        decoder.join();
        QVERIFY(marked);
    }

    void portVanishes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("reportsSilence"); // the family has a silence watch
        QTest::newRow("compatible") << 1 << QByteArray("@12\r\n") << false;
        QTest::newRow("AMB20") << 2 << QByteArray("@00123456\r\n") << false;
        QTest::newRow("AMBrc") << 3 << QByteArray("\x01#\t1\t0\t25\txEF09\r\n") << true;
        QTest::newRow("P3") << 4 << codec::EncodeP3Frame(codec::P3Payload(codec::P3Type::Status).add(0x01, 40, 2))
                            << true;
        QTest::newRow("TranX") << 5 << QByteArray("#001EX\r\n") << true;
        QTest::newRow("XTra") << 7 << QByteArray("$1/S55:0\\LAP1,2,100000,4,5,6ab\r\n") << false;
        QTest::newRow("MyWer") << 8 << QByteArray(1, '\0') + char(81) + QByteArray(23, '\0') + "\r\n" << true;
    }
    void portVanishes()
    {
        // An adapter pulled out: the reader neither spins on the dead port
        // nor leaves the panel showing a decoder that can no longer speak,
        // and reads again once the adapter is back, under whatever node it
        // gets, through the path (a link) the port was given by.
        QFETCH(int, type);
        QFETCH(QByteArray, line);
        QFETCH(bool, reportsSilence);
        auto pty = std::make_unique<PseudoTerminal>();
        QTemporaryDir links;
        const QString device = links.filePath("decoder");
        QVERIFY(QFile::link(pty->slavePath(), device));
        RecordingTarget target;
        DecoderPort port{QString::number(pty->comNumber()), pty->comNumber(), type, 2, {}, {}, {}};
        port.transport = ChooseTransport(type, port.portText, port.comNumber);
        std::unique_ptr<TThSeriale> reader = FamilyFor(type).create(port);
        reader->SetClock([] { return uint32_t(1000); });
        reader->SetComDevice(device);
        reader->Launch();
        reader->SetTargetWindow(&target);
        pty->write(line);
        QVERIFY(QTest::qWaitFor([&] { return reader->IsOnline(); }));

        // The adapter is pulled: its name goes with it at once, so the reader
        // cannot find another test's terminal under the old number.
        const QString oldNode = QFileInfo(device).symLinkTarget();
        QVERIFY(QFile::remove(device));
        pty.reset();
        QVERIFY(QTest::qWaitFor([&] { return !reader->IsOnline(); }));
        QTest::qWait(3 * SerialLink::RetryMs); // tries the missing port meanwhile
        QVERIFY(!reader->isFinished());
        QList<Status> silences;
        for (const Status &s : target.statuses())
            if (!s.online)
                silences << s;
        QCOMPARE(silences.size(), reportsSilence ? 1 : 0);
        if (reportsSilence) {
            QCOMPARE(silences.first().point, 2);
            QCOMPARE(silences.first().noise, -1);
        }

        // Back under another node (other tests open terminals meanwhile, so
        // the old number may come round again: keep that one aside).
        std::vector<std::unique_ptr<PseudoTerminal>> aside;
        pty = std::make_unique<PseudoTerminal>();
        while (pty->slavePath() == oldNode && aside.size() < 4) {
            aside.push_back(std::move(pty));
            pty = std::make_unique<PseudoTerminal>();
        }
        QVERIFY(pty->slavePath() != oldNode);
        QVERIFY(QFile::link(pty->slavePath(), device));
        // Bytes written before the reader has the port again may be lost
        // with the old line: the decoder is heard once one arrives after.
        QVERIFY(QTest::qWaitFor(
            [&] {
                pty->write(line);
                QTest::qWait(50);
                return reader->IsOnline();
            },
            5000));
    }

    void deliveryWithoutTargetIsDropped()
    {
        // Until the manager hands the reader its target, what the reader
        // posts goes nowhere, is not kept for later, and does not hold the
        // reader up.
        RecordingTarget target;
        PostingReader reader(target);
        reader.Launch();
        QVERIFY(reader.wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(target.entries.size(), 0);
        QCOMPARE(reader.handledWhenReturned.load(), 0);
        // The same posts with the target given arrive, three and no more.
        reader.SetTargetWindow(&target);
        reader.start();
        QVERIFY(target.waitFor(DiscoveryEvent, 1));
        QVERIFY(reader.wait(5000));
        QCOMPARE(target.entries.size(), 3);
        QCOMPARE(reader.handledWhenReturned.load(), 3);
    }

    // A reader asked to stop while the station is busy does not wait for
    // the station to take each passing it still holds; every one of them
    // is taken all the same, in order, once the station serves events.
    void stoppingReaderLeavesItsBacklogQueued()
    {
        RecordingTarget target;
        BacklogReader reader;
        reader.SetTargetWindow(&target);
        reader.Launch();
        QThread::msleep(100); // the reader now waits for this thread
        reader.requestInterruption();
        QVERIFY2(reader.wait(2000), "the reader waited for every passing it held");
        QCoreApplication::processEvents();
        const QList<Passing> got = target.passings();
        QCOMPARE(got.size(), BacklogReader::Passings);
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].passingNo, i + 1);
    }
};

QTEST_MAIN(TstFramework)
#include "tst_framework.moc"
