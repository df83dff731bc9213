#pragma once
// TDataNet: the lap feed server. Every lap and pit passing the station
// records, and the day's best time of each category, go as text messages to
// every connected program (scoreboards, client stations). One-way: what
// clients send is read and thrown away. It sends what it is given and keeps
// only the day's records, for each newcomer.

#include "codec/FeedMessages.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <vector>

class QTcpServer;
class QTcpSocket;

// The addrFeed setting as the place to listen: "address[:port]"; empty is
// every IPv4 interface on the feed's port.
struct FeedListenAddress {
    QHostAddress address;
    quint16 port;
    explicit FeedListenAddress(const QString &addrFeed);
};

class TDataNet : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6648;
    static constexpr int MaxClients = 30;
    // One machine may hold this many of the slots, so a misbehaving host
    // cannot shut the scoreboards out.
    static constexpr int DefaultMaxClientsPerAddress = 10;
    // A client that stops reading is dropped once this much is waiting for
    // it in the station (on top of what the kernel already holds): about
    // 8000 lap messages, hours of a busy session, so only a client that is
    // really stuck goes, and it cannot make the station grow without bound.
    static constexpr qint64 DefaultClientBacklog = 1 << 20;
    // A refused connection has this long to take its busy banner.
    static constexpr int RefusalCloseMs = 5000;

    // address/port: where to listen; every interface on 6648 for a
    // station, loopback for tests.
    explicit TDataNet(const QHostAddress &address = QHostAddress::AnyIPv4, quint16 port = DefaultPort,
                      qint64 clientBacklog = DefaultClientBacklog, QObject *parent = nullptr);
    ~TDataNet() override;

    // netStatus is emitted only once a window has been named here.
    void SetNotifyWindow(QObject *window);
    // True starts listening (false when the port is taken: the station then
    // runs without a feed); false closes the server socket.
    bool SetListening(bool on);
    int ClientCount() const { return int(clients.size()); }
    quint16 ListeningPort() const;

    void SetMaxClientsPerAddress(int limit) { maxPerAddress = limit; }

    // The lap message to every client.
    void SendLap(const FeedLap &lap);
    // The day's records as they stand now, kept for newcomers; -1 sends
    // every one, an index only that record.
    void SendRecords(const QList<TDatiRecord> &records, int index);

signals:
    // (clients, 1) on a connection, (clients - 1, 2) on a disconnection.
    void netStatus(int wParam, int lParam);
    // The feed could not start listening: the scoreboards get nothing until
    // the address or port is mended. why is the system's reason; address
    // is empty when the setting addrFeed names no address.
    void listenFailed(const QString &address, const QString &why);

private:
    void ClientConnect();
    void ClientDisconnected(QTcpSocket *client);
    void Refuse(QTcpSocket *client);
    int ClientsFrom(const QHostAddress &peer) const;
    void SendToAll(const QByteArray &message);
    void Send(QTcpSocket *client, const QByteArray &bytes);
    void PostNetStatus(int wParam, int lParam);

    QHostAddress address;
    quint16 port;
    qint64 clientBacklog;
    QTcpServer *server;
    std::vector<QTcpSocket *> clients; // in connection order
    QPointer<QObject> notifyWindow;
    int32_t messageCounter = 0;
    int maxPerAddress = DefaultMaxClientsPerAddress;
    QList<TDatiRecord> records; // the day's, as last given
};
