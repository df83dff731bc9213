#pragma once
// The link of a client station to its master station's lap feed. A client
// station shows the master's laps from the shared database; a lap message on
// the feed only tells it that something new is there to show.

#include <QByteArray>
#include <QObject>

class QTcpSocket;

class MasterLink : public QObject {
    Q_OBJECT
public:
    explicit MasterLink(QObject *parent = nullptr);

    // Connects only on a client station with an address ("host" or
    // "host:port", the feed's port 6648 by default). Failures show as
    // netStatus(0, 3); there is no reconnection until the next start.
    void ConnectMaster(bool clientStation, const QString &addrMaster);

signals:
    // (1, 3) when the link is up, (0, 3) when it closed or never came up.
    void netStatus(int wParam, int lParam);
    // A complete lap message arrived.
    void masterLap();

private:
    void DataAvailable();

    QTcpSocket *socket = nullptr;
    QByteArray pending; // an incomplete message, up to its ETX
};
