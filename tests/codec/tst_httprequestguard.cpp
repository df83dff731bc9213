// The web server's request limits on bytes alone: where each request ends
// (so that the time for the next one starts), what an upgrade or an
// over-large part turns into, however the bytes are cut.

#include "codec/HttpRequestGuard.h"

#include <QTest>

using Verdict = HttpRequestGuard::Verdict;
Q_DECLARE_METATYPE(HttpRequestGuard::Verdict)

class TstHttpRequestGuard : public QObject {
    Q_OBJECT
private slots:
    void requests_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("completed");
        const QByteArray get = "GET /race HTTP/1.1\r\nHost: station\r\n\r\n";
        QTest::newRow("one request") << get << Verdict::Reading << 1;
        QTest::newRow("three one after the other") << get + get + get << Verdict::Reading << 3;
        QTest::newRow("half a request") << get.left(20) << Verdict::Reading << 0;
        QTest::newRow("bare line ends") << QByteArray("GET / HTTP/1.0\n\n") << Verdict::Reading << 1;
        QTest::newRow("a small body is read past")
            << QByteArray("POST /api/laps HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") + get << Verdict::Reading << 2;
        QTest::newRow("a body not all there yet")
            << QByteArray("POST /api/laps HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel") << Verdict::Reading << 0;
        QTest::newRow("the live page's upgrade")
            << QByteArray("GET /live HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n\x81\x85garbage")
            << Verdict::Upgraded << 1;
        QTest::newRow("request line at the limit") << "GET /" + QByteArray(2043, 'a') + "\r\n\r\n" << Verdict::Reading << 1;
        QTest::newRow("request line over it") << "GET /" + QByteArray(2044, 'a') << Verdict::LineTooLong << 0;
        QTest::newRow("headers over the limit")
            << "GET / HTTP/1.1\r\nX: " + QByteArray(8200, 'h') << Verdict::HeadersTooLarge << 0;
        QTest::newRow("a body over the limit")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 1025\r\n\r\n") << Verdict::BodyTooLarge << 0;
        QTest::newRow("a length that is no number")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n") << Verdict::BodyTooLarge << 0;
        QTest::newRow("chunked") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                 << Verdict::BodyTooLarge << 0;
    }
    // The same verdict whether the bytes come at once or one by one.
    void requests()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Verdict, verdict);
        QFETCH(int, completed);
        HttpRequestGuard whole;
        QCOMPARE(whole.Feed(bytes), verdict);
        QCOMPARE(whole.Completed(), completed);
        HttpRequestGuard dripped;
        Verdict last = Verdict::Reading;
        for (const char c : bytes)
            last = dripped.Feed(QByteArrayView(&c, 1));
        QCOMPARE(last, verdict);
        QCOMPARE(dripped.Completed(), completed);
    }
};

QTEST_GUILESS_MAIN(TstHttpRequestGuard)
#include "tst_httprequestguard.moc"
