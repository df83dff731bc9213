/*
 * Starts connecting without waiting; Take then alternates Split with 5 ms of event processing, so
 * a server in the same thread can answer.
 */
#include "support/FeedClient.h"

#include <QDeadlineTimer>
#include <QTest>

namespace {
constexpr char Etx = '\x03'; // the feed's line end
}

FeedClient::FeedClient(quint16 port, const QHostAddress &from)
{
    socket.bind(from);
    socket.connectToHost(QHostAddress::LocalHost, port);
}

QList<QByteArray> FeedClient::Take(int count)
{
    QList<QByteArray> out;
    const QDeadlineTimer deadline(10000);
    for (Split(out, count); out.size() < count && !deadline.hasExpired(); Split(out, count))
        QTest::qWait(5);
    return out;
}

void FeedClient::Split(QList<QByteArray> &out, int count)
{
    buffer += socket.readAll();
    qsizetype end;
    // Stopping at count leaves later messages, like a half-received one, in buffer for the next
    // Take.
    while (out.size() < count && (end = buffer.indexOf(Etx)) >= 0) {
        out << buffer.left(end + 1);
        buffer.remove(0, end + 1);
    }
}
