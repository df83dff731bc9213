// The "host[:port]" texts of decoder, database server and lap feed addresses.

#include "codec/HostPort.h"

#include <QTest>

using codec::HostPortError;

// Covers both results of the parser: the host, which is returned even when the port is bad, and
// the port, which then falls back to the default given by the caller, here 5403.
class TstHostPort : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("badPort");
        QTest::newRow("host alone") << "decoder.local" << "decoder.local" << 5403 << false;
        QTest::newRow("host and port") << "192.168.1.20:4140" << "192.168.1.20" << 4140 << false;
        QTest::newRow("blanks around the parts") << "  10.0.0.5 : 80 " << "10.0.0.5" << 80 << false;
        QTest::newRow("v6 in brackets with port") << "[fe80::1]:5403" << "fe80::1" << 5403 << false;
        QTest::newRow("v6 in brackets") << "[::1]" << "::1" << 5403 << false;
        // More than one colon without brackets means the whole text is an address, so "3456" at
        // its end is not taken as a port.
        QTest::newRow("bare v6") << "fe80::20c:29ff:fe12:3456" << "fe80::20c:29ff:fe12:3456" << 5403 << false;
        QTest::newRow("unclosed bracket is a name") << "[::1" << "[::1" << 5403 << false;
        QTest::newRow("empty") << "" << "" << 5403 << false;
        // An empty port is no error and means the default.
        QTest::newRow("colon without port") << "host:" << "host" << 5403 << false;
        QTest::newRow("highest port") << "h:65535" << "h" << 65535 << false;
        // Valid ports are 1 to 65535. At 0 and 65536 the default is returned together with the
        // error, so the port alone does not show that the text was wrong.
        QTest::newRow("port zero") << "h:0" << "h" << 5403 << true;
        QTest::newRow("port too large") << "h:65536" << "h" << 5403 << true;
        QTest::newRow("port not a number") << "h:x1" << "h" << 5403 << true;
        QTest::newRow("negative port") << "h:-1" << "h" << 5403 << true;
        QTest::newRow("v6 port not a number") << "[::1]:abc" << "::1" << 5403 << true;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, badPort);
        const codec::HostPort parsed = codec::ParseHostPort(text, 5403);
        QCOMPARE(parsed.host, host);
        QCOMPARE(int(parsed.port), port);
        QCOMPARE(parsed.error, badPort ? HostPortError::BadPort : HostPortError::None);
    }

    void badPortKeepsItsText()
    {
        // 70000 does not fit a port number, so the text as typed is kept beside the error.
        QCOMPARE(codec::ParseHostPort(u"127.0.0.1:70000", 1).portText, QString("70000"));
    }
};

QTEST_MAIN(TstHostPort)
#include "tst_hostport.moc"
