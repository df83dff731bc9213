// The serial readers' link on pseudo-terminals: the line settings a family
// asks for, bytes both ways, the open errors, and a port pulled out and
// plugged in again under another node, found again through its path.

#include "decoders/SerialLink.h"
#include "support/PseudoTerminal.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class TstSerialLink : public QObject {
    Q_OBJECT
private slots:
    void lineSettings_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<char>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("expectBaud");
        QTest::addColumn<int>("expectParity");
        QTest::addColumn<int>("expectData");
        QTest::addColumn<int>("expectStop");
        QTest::newRow("9600 8N1") << 9600 << 'N' << 8 << 1 << 9600 << int(QSerialPort::NoParity) << 8
                                  << int(QSerialPort::OneStop);
        QTest::newRow("odd rate -> 9600") << 14400 << 'x' << 8 << 1 << 9600 << int(QSerialPort::NoParity) << 8
                                          << int(QSerialPort::OneStop);
        QTest::newRow("115200 odd, 2 stop") << 115200 << 'o' << 8 << 2 << 115200 << int(QSerialPort::OddParity) << 8
                                            << int(QSerialPort::TwoStop);
        QTest::newRow("odd, 1.5 stop -> 2") << 19200 << 'O' << 8 << 15 << 19200 << int(QSerialPort::OddParity)
                                            << 8 << int(QSerialPort::TwoStop);
        QTest::newRow("bad data bits, bad stop") << 38400 << 'N' << 9 << 3 << 38400 << int(QSerialPort::NoParity)
                                                 << 8 << int(QSerialPort::OneStop);
    }
    void lineSettings()
    {
        QFETCH(int, baud);
        QFETCH(char, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        PseudoTerminal pty;
        SerialLink link(pty.slavePath(), {baud, parity, dataBits, stopBits});
        QCOMPARE(link.OpenError(), 0);
        QVERIFY(link.Port());
        QTEST(int(link.Port()->baudRate()), "expectBaud");
        QTEST(int(link.Port()->parity()), "expectParity");
        QTEST(int(link.Port()->dataBits()), "expectData");
        QTEST(int(link.Port()->stopBits()), "expectStop");
    }

    void openErrors()
    {
        QTemporaryDir dir;
        SerialLink missing(dir.filePath("ttyNone"), {});
        QCOMPARE(missing.OpenError(), int(SerialLink::ErrOpen));
        QVERIFY(!missing.IsConnected());
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        SerialLink notSerial(plain.fileName(), {});
        QCOMPARE(notSerial.OpenError(), int(SerialLink::ErrNotComDevice));
        QVERIFY(!notSerial.Write("x"));
    }

    void carriesBytesBothWays()
    {
        PseudoTerminal pty;
        SerialLink link(pty.slavePath(), {});
        QSignalSpy connected(&link, &DecoderLink::Connected);
        QByteArray received;
        connect(&link, &DecoderLink::Received, this, [&](const QByteArray &bytes) { received += bytes; });
        // Bytes that came before the link was opened are not lost.
        pty.write("early ");
        link.Open();
        QCOMPARE(connected.size(), 1);
        pty.write("from the decoder");
        QTRY_COMPARE(received, QByteArray("early from the decoder"));
        QVERIFY(link.Write("to the decoder"));
        QCOMPARE(pty.read(1000), QByteArray("to the decoder"));
    }

    void pulledOutAndPluggedInAgain()
    {
        auto pty = std::make_unique<PseudoTerminal>();
        QTemporaryDir links;
        const QString device = links.filePath("decoder");
        QVERIFY(QFile::link(pty->slavePath(), device));
        SerialLink link(QFileInfo(device).canonicalFilePath(), {});
        link.ReopenFrom(device);
        QSignalSpy connected(&link, &DecoderLink::Connected);
        QSignalSpy lost(&link, &DecoderLink::Lost);
        QByteArray received;
        connect(&link, &DecoderLink::Received, this, [&](const QByteArray &bytes) { received += bytes; });
        link.Open();

        const QString oldNode = pty->slavePath();
        QVERIFY(QFile::remove(device));
        pty.reset();
        QTRY_COMPARE(lost.size(), 1);
        QVERIFY(!link.IsConnected());
        QVERIFY(!link.Write("x"));
        QTest::qWait(3 * SerialLink::RetryMs); // looks for the missing port meanwhile
        QCOMPARE(connected.size(), 1);

        // Another node comes (keep the old number aside should it come round).
        std::vector<std::unique_ptr<PseudoTerminal>> aside;
        pty = std::make_unique<PseudoTerminal>();
        while (pty->slavePath() == oldNode && aside.size() < 4) {
            aside.push_back(std::move(pty));
            pty = std::make_unique<PseudoTerminal>();
        }
        QVERIFY(QFile::link(pty->slavePath(), device));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 5000);
        QCOMPARE(lost.size(), 1);
        pty->write("again");
        QTRY_COMPARE(received, QByteArray("again"));
        QVERIFY(link.Write("back"));
        QCOMPARE(pty->read(1000), QByteArray("back"));
    }
};

QTEST_MAIN(TstSerialLink)
#include "tst_seriallink.moc"
