#include "feed/MasterLink.h"

#include "codec/FeedMessages.h"
#include "codec/ServerAddress.h"
#include "feed/DataNetwork.h"
#include "feed/FeedLog.h"

#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
// The feed's own messages are far shorter; anything longer without an ETX is
// not the feed and is thrown away rather than kept growing.
constexpr qsizetype MaxMessage = 64 * 1024;
} // namespace

MasterLink::MasterLink(QObject *parent)
    : QObject(parent), socket(new QTcpSocket(this)), retry(new QTimer(this)), attempt(new QTimer(this))
{
    retry->setSingleShot(true);
    attempt->setSingleShot(true);
    attempt->setInterval(ConnectTimeoutMs);
    connect(retry, &QTimer::timeout, this, &MasterLink::Connect);
    connect(attempt, &QTimer::timeout, this, [this] {
        qCDebug(lcFeed) << "master link: no answer from" << host << port;
        Failed();
    });
    connect(socket, &QTcpSocket::connected, this, [this] {
        attempt->stop();
        retryMs = FirstRetryMs;
        qCInfo(lcFeed).noquote() << "master link up:" << host << port;
        Show(Shown::Up);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        qCWarning(lcFeed).noquote() << "master link lost:" << host << port;
        Failed();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A lost connection also reports its disconnection, which tries again.
        if (socket->state() == QAbstractSocket::ConnectedState || e == QAbstractSocket::RemoteHostClosedError)
            return;
        qCDebug(lcFeed).noquote() << "master link:" << e << socket->errorString();
        Failed();
    });
    connect(socket, &QTcpSocket::readyRead, this, &MasterLink::DataAvailable);
}

void MasterLink::ConnectMaster(bool clientStation, const QString &addrMaster)
{
    if (!clientStation)
        return;
    const QString address = addrMaster.trimmed();
    const ServerAddress where = ParseServerAddress(address);
    const QString newHost = where.address.isEmpty() ? where.host : where.address;
    const quint16 newPort = where.port > 0 && where.port < 65536 ? quint16(where.port) : TDataNet::DefaultPort;
    if (address.isEmpty() ? host.isEmpty() : (newHost == host && newPort == port))
        return;
    retry->stop();
    attempt->stop();
    {
        // Leaving the old master is no loss to report or to try again.
        const QSignalBlocker quiet(socket);
        socket->abort();
    }
    pending.clear();
    retryMs = FirstRetryMs;
    host = address.isEmpty() ? QString() : newHost;
    port = address.isEmpty() ? 0 : newPort;
    if (host.isEmpty()) {
        if (shown != Shown::Nothing)
            Show(Shown::Down);
        return;
    }
    Connect();
}

void MasterLink::Connect()
{
    {
        const QSignalBlocker quiet(socket);
        socket->abort();
    }
    pending.clear();
    attempt->start();
    socket->connectToHost(host, port);
}

void MasterLink::Failed()
{
    attempt->stop();
    if (shown != Shown::Down)
        qCWarning(lcFeed).noquote() << "master link down:" << host << port << "- trying again, first in"
                                    << retryMs / 1000 << "s";
    Show(Shown::Down);
    // A try that ends with both an error and a disconnection waits once.
    if (!retry->isActive() && !host.isEmpty()) {
        retry->start(retryMs);
        retryMs = std::min(retryMs * 2, LongestRetryMs);
    }
}

void MasterLink::Show(Shown state)
{
    if (state == shown)
        return;
    shown = state;
    emit netStatus(state == Shown::Up ? 1 : 0, 3);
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
