#include "feed/MasterLink.h"

#include "feed/FeedLog.h"
#include "codec/FeedMessages.h"
#include "feed/DataNetwork.h"
#include "codec/ServerAddress.h"

#include <QTcpSocket>

namespace {
// The feed's own messages are far shorter; anything longer without an ETX is
// not the feed and is thrown away rather than kept growing.
constexpr qsizetype MaxMessage = 64 * 1024;
} // namespace

MasterLink::MasterLink(QObject *parent) : QObject(parent) {}

void MasterLink::ConnectMaster(bool clientStation, const QString &addrMaster)
{
    const QString address = addrMaster.trimmed();
    if (!clientStation || address.isEmpty() || socket)
        return;
    const ServerAddress where = ParseServerAddress(address);
    const quint16 port = where.port > 0 && where.port < 65536 ? quint16(where.port) : TDataNet::DefaultPort;
    socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, this, [this] { emit netStatus(1, 3); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { emit netStatus(0, 3); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        qCWarning(lcFeed).noquote() << "master link:" << e << socket->errorString();
        // A connection that never came up has no disconnection to report.
        if (socket->state() != QAbstractSocket::ConnectedState && e != QAbstractSocket::RemoteHostClosedError)
            emit netStatus(0, 3);
    });
    connect(socket, &QTcpSocket::readyRead, this, &MasterLink::DataAvailable);
    socket->connectToHost(where.address.isEmpty() ? where.host : where.address, port);
}

void MasterLink::DataAvailable()
{
    pending += socket->readAll();
    qsizetype end;
    while ((end = pending.indexOf(FeedLineEnd)) >= 0) {
        const QByteArray message = pending.left(end);
        pending.remove(0, end + 1);
        if (message.contains("<LAP_FREE>") && message.contains("<END_LAP_FREE>"))
            emit masterLap();
    }
    if (pending.size() > MaxMessage)
        pending.clear();
}
