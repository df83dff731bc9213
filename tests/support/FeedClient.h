#pragma once
// A lap feed client on loopback in the test's own thread, where the station
// (and its feed server) run too: it lets both sides run while it waits and
// hands the messages back one by one, each up to and including its ETX.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

class FeedClient {
public:
    // from: the loopback address the client connects from, so a test can
    // play several machines.
    explicit FeedClient(quint16 port, const QHostAddress &from = QHostAddress::LocalHost);
    // The next count messages; fewer when they did not come within 10 s.
    QList<QByteArray> Take(int count);

    QTcpSocket socket;

private:
    void Split(QList<QByteArray> &out, int count);
    QByteArray buffer;
};
