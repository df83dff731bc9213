#pragma once
// A TCP forwarder on loopback between a client and its server (a browser and
// the station, the station and a network decoder), whose connections the
// test can cut, as when a phone sleeps, the Wi-Fi drops or a cable is pulled:
// bytes it took and had not passed on are lost. For a while after a cut it
// refuses new connections too. Or it can go silent, as a hung server does:
// the connections stay open, what each side sends is taken and held, and
// nothing comes back until it speaks again. Header only.

#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <functional>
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
                connect(near, &QTcpSocket::readyRead, far, [this, near, far] {
                    if (!muted)
                        far->write(near->readAll());
                });
                connect(far, &QTcpSocket::readyRead, near, [this, near, far] {
                    if (!muted)
                        near->write(far->readAll());
                });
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

    // Silent: bytes are held both ways, no connection ends.
    void Mute() { muted = true; }
    // What was held goes on, and so does everything after it.
    void Unmute()
    {
        muted = false;
        for (const QPointer<QTcpSocket> &near : pairs)
            if (near) {
                QTcpSocket *far = near->findChild<QTcpSocket *>();
                far->write(near->readAll());
                near->write(far->readAll());
            }
    }

private:
    bool muted = false;
    quint16 target;
    QTcpServer server;
    QDeadlineTimer refusing{0};
    std::vector<QPointer<QTcpSocket>> pairs;
};

// The forwarder on a thread of its own, for a test whose own thread waits
// on the far side (a station that opens its database in the test's thread).
class CuttableLinkThread {
public:
    explicit CuttableLinkThread(quint16 targetPort)
    {
        home.moveToThread(&thread);
        thread.start();
        On([&] { link = new CuttableLink(targetPort); });
    }
    ~CuttableLinkThread()
    {
        On([this] { delete link; });
        thread.quit();
        thread.wait();
    }

    quint16 Port() const { return port; }
    void Mute() { On([this] { link->Mute(); }); }
    void Unmute() { On([this] { link->Unmute(); }); }

private:
    void On(const std::function<void()> &job)
    {
        QMetaObject::invokeMethod(&home, job, Qt::BlockingQueuedConnection);
        if (link)
            port = link->Port();
    }

    QThread thread;
    QObject home;
    CuttableLink *link = nullptr;
    quint16 port = 0;
};
