#pragma once
// A TCP forwarder on loopback between a client and its server (a browser and
// the station, the station and a network decoder), whose connections the
// test can cut, as when a phone sleeps, the Wi-Fi drops or a cable is pulled:
// bytes it took and had not passed on are lost. For a while after a cut it
// refuses new connections too. Header only.

#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

class CuttableLink : public QObject {
public:
    explicit CuttableLink(quint16 targetPort) : target(targetPort)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *near = server.nextPendingConnection()) {
                if (!refusing.hasExpired()) {
                    near->abort();
                    near->deleteLater();
                    continue;
                }
                auto *far = new QTcpSocket(near);
                far->connectToHost(QHostAddress::LocalHost, target);
                connect(near, &QTcpSocket::readyRead, far, [near, far] { far->write(near->readAll()); });
                connect(far, &QTcpSocket::readyRead, near, [near, far] { near->write(far->readAll()); });
                connect(far, &QTcpSocket::disconnected, near, &QTcpSocket::disconnectFromHost);
                connect(near, &QTcpSocket::disconnected, near, &QObject::deleteLater);
                pairs.push_back(near);
            }
        });
    }

    quint16 Port() const { return server.serverPort(); }

    // Some connection carries bytes both ways: a cut now drops a live link.
    bool Carrying() const
    {
        return std::any_of(pairs.begin(), pairs.end(), [](const QPointer<QTcpSocket> &near) {
            return near && near->state() == QAbstractSocket::ConnectedState &&
                   near->findChild<QTcpSocket *>()->state() == QAbstractSocket::ConnectedState;
        });
    }

    // Every connection ends at once, without a closing handshake, and new
    // ones are refused for refuseMs.
    void Cut(int refuseMs)
    {
        refusing = QDeadlineTimer(refuseMs);
        for (const QPointer<QTcpSocket> &near : std::exchange(pairs, {}))
            if (near) {
                near->findChild<QTcpSocket *>()->abort();
                near->abort();
            }
    }

private:
    quint16 target;
    QTcpServer server;
    QDeadlineTimer refusing{0};
    std::vector<QPointer<QTcpSocket>> pairs;
};
