#include "feed/DataNetwork.h"

#include "feed/FeedLog.h"
#include "codec/ServerAddress.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

// Without a host or address in the text the feed listens on all IPv4 interfaces.
FeedListenAddress::FeedListenAddress(const QString &addrFeed)
    : address(QHostAddress::AnyIPv4), port(TDataNet::DefaultPort)
{
    const ServerAddress where = ParseServerAddress(addrFeed.trimmed());
    if (where.host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (!where.address.isEmpty() || !where.host.isEmpty())
        address = QHostAddress(where.address); // stays null for a name: no feed rather than a wrong one
    // A port outside 1 to 65535 leaves DefaultPort in place.
    if (where.port > 0 && where.port < 65536)
        port = quint16(where.port);
}

TDataNet::TDataNet(const QHostAddress &address, quint16 port, qint64 clientBacklog, QObject *parent)
    : QObject(parent), address(address), port(port), clientBacklog(clientBacklog),
      server(new QTcpServer(this))
{
    server->setListenBacklogSize(5);
    connect(server, &QTcpServer::newConnection, this, &TDataNet::ClientConnect);
    // An error on the listening socket (a refused accept, no descriptors
    // left) never closes it: the clients already connected keep their feed.
    connect(server, &QTcpServer::acceptError, this,
            [](QAbstractSocket::SocketError e) { qCWarning(lcFeed) << "lap feed could not accept a client:" << e; });
}

TDataNet::~TDataNet()
{
    for (QTcpSocket *client : clients) {
        // Must come before abort(), whose disconnected signal would otherwise erase from the list
        // this loop is walking.
        client->disconnect(this);
        client->abort();
    }
}

void TDataNet::SetNotifyWindow(QObject *window) { notifyWindow = window; }

bool TDataNet::SetListening(bool on)
{
    if (!on) {
        server->close();
        return false;
    }
    if (server->isListening())
        return true;
    if (address.isNull()) {
        qCWarning(lcFeed) << "lap feed address is not an address; the station runs without a feed";
        emit listenFailed({}, {});
        return false;
    }
    if (!server->listen(address, port)) {
        qCWarning(lcFeed).noquote() << "lap feed cannot listen on" << address.toString() << port << "-"
                                    << server->errorString() << "- the station runs without a feed";
        emit listenFailed(QStringLiteral("%1:%2").arg(address.toString()).arg(port), server->errorString());
        return false;
    }
    qCInfo(lcFeed).noquote() << "lap feed listening on" << address.toString() << server->serverPort();
    return true;
}

// The port actually bound, or 0 while not listening.
quint16 TDataNet::ListeningPort() const { return server->serverPort(); }

void TDataNet::ClientConnect()
{
    while (QTcpSocket *client = server->nextPendingConnection()) {
        // A connection that is gone before it is taken, or one turned away,
        // never joins: the scoreboards already connected hear nothing of it.
        if (client->state() != QAbstractSocket::ConnectedState || client->peerAddress().isNull()) {
            client->deleteLater();
            continue;
        }
        if (ClientCount() >= MaxClients) {
            Refuse(client);
            continue;
        }
        if (ClientsFrom(client->peerAddress()) >= maxPerAddress) {
            qCWarning(lcFeed).noquote() << "lap feed refused a further client from" << client->peerAddress().toString();
            Refuse(client);
            continue;
        }
        // Clients have nothing to tell a feed.
        connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
        connect(client, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                qCWarning(lcFeed) << "lap feed client" << client->peerAddress().toString() << "failed:" << e;
            client->abort();
        });
        connect(client, &QTcpSocket::disconnected, this, [this, client] { ClientDisconnected(client); });
        clients.push_back(client);
        PostNetStatus(ClientCount(), 1);
        // Everyone, the newcomer included, gets the records before the newcomer
        // gets its banner.
        SendRecords(records, -1);
        Send(client, FeedGreeting());
    }
}

void TDataNet::Refuse(QTcpSocket *client)
{
    // Only the banner, then the connection closes once it has gone out; a
    // peer that never reads it is cut off after a bound.
    connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
    QTimer::singleShot(RefusalCloseMs, client, [client] { client->abort(); });
    client->write(FeedBusy());
    client->disconnectFromHost();
}

int TDataNet::ClientsFrom(const QHostAddress &peer) const
{
    return int(std::count_if(clients.begin(), clients.end(),
                             [&](const QTcpSocket *c) { return c->peerAddress().isEqual(peer); }));
}

void TDataNet::ClientDisconnected(QTcpSocket *client)
{
    const auto it = std::find(clients.begin(), clients.end(), client);
    if (it != clients.end()) {
        // Posted before the erase, hence the minus one: with three clients listed it reports two.
        PostNetStatus(ClientCount() - 1, 2);
        clients.erase(it);
    }
    // Deletion waits for the event loop because this runs inside the socket's own signal, and a
    // send further up the stack may still hold the pointer.
    client->deleteLater();
}

void TDataNet::SendLap(const FeedLap &lap)
{
    // With nobody connected no message is built and the counter stays put.
    if (clients.empty())
        return;
    SendToAll(EncodeLapMessage(lap, messageCounter++));
}

void TDataNet::SendRecords(const QList<TDatiRecord> &all, int index)
{
    // Kept even without clients, since ClientConnect sends this copy when the next one arrives.
    records = all;
    if (clients.empty())
        return;
    // Index -1 selects all records and a valid index just that one; any other index still sends a
    // message, with no records in it.
    QList<TDatiRecord> chosen;
    if (index == -1)
        chosen = records;
    else if (index >= 0 && index < records.size())
        chosen.append(records.at(index));
    SendToAll(EncodeRecordsMessage(chosen, messageCounter++));
}

void TDataNet::SendToAll(const QByteArray &message)
{
    // A client dropped while sending leaves the list at once; walk a copy.
    const std::vector<QTcpSocket *> snapshot = clients;
    for (QTcpSocket *client : snapshot)
        Send(client, message);
}

void TDataNet::Send(QTcpSocket *client, const QByteArray &bytes)
{
    // Passes over a client in the walked copy that was dropped meanwhile.
    if (client->state() != QAbstractSocket::ConnectedState)
        return;
    client->write(bytes);
    client->flush(); // as far as the kernel takes it now; never waits
    // Checked after the flush, so only bytes the system would not take count. The abort discards
    // them and, through the disconnected signal, takes the client off the list before this call
    // returns.
    if (client->bytesToWrite() > clientBacklog) {
        qCWarning(lcFeed).noquote() << "lap feed client" << client->peerAddress().toString()
                                    << "stopped reading; dropped with" << client->bytesToWrite() << "bytes waiting";
        client->abort();
    }
}

// The first value is the number of clients, the second is 1 for an arrival and 2 for a departure;
// without a notify window nothing is emitted.
void TDataNet::PostNetStatus(int wParam, int lParam)
{
    if (notifyWindow)
        emit netStatus(wParam, lParam);
}
