#include "web/WebGate.h"

#include "web/WebLog.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A connection turned away or cut off has this long to take its answer.
constexpr int ClosingMs = 2000;

void Answer(QTcpSocket *socket, int status, const QByteArray &reason)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    QTimer::singleShot(ClosingMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

} // namespace

// Watches one connection from inside it (a child of its socket), so it
// lives exactly as long as the socket, whoever ends up owning that: the
// HTTP server, or the live page's WebSocket.
class GatedConnection : public QObject {
public:
    GatedConnection(WebGate &gate, QTcpSocket *socket, const QString &address)
        : QObject(socket), gate(&gate), socket(socket), address(address),
          requestWithinMs(gate.limits.requestWithinMs), guard(gate.limits.http),
          deadline(new QTimer(this))
    {
        // Connected before the HTTP server's own slot, so each byte is
        // checked before it is parsed.
        connect(socket, &QTcpSocket::readyRead, this, &GatedConnection::Arrived);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this] {
            qCInfo(lcWeb) << "web connection closed: no whole request in time from" << this->address;
            this->socket->abort();
            this->socket->deleteLater();
        });
        deadline->start(requestWithinMs);
    }

    ~GatedConnection() override
    {
        if (gate) // a socket may outlive the listening socket (a viewer at shutdown)
            gate->Released(address);
    }

private:
    void Arrived()
    {
        // Inside the HTTP server's read transaction, what is available is
        // what arrived since its last read.
        if (!socket->isReadable() || socket->bytesAvailable() <= 0)
            return;
        const int before = guard.Completed();
        const HttpRequestGuard::Verdict v = guard.Feed(socket->peek(socket->bytesAvailable()));
        if (v == HttpRequestGuard::Verdict::Upgraded) {
            deadline->stop(); // a live viewer now: it must greet, and read
            disconnect(socket, &QTcpSocket::readyRead, this, &GatedConnection::Arrived);
            return;
        }
        if (v != HttpRequestGuard::Verdict::Reading) {
            qCInfo(lcWeb) << "web request refused:" << HttpRequestGuard::Status(v) << "from" << address;
            deadline->stop();
            disconnect(socket, &QTcpSocket::readyRead, this, &GatedConnection::Arrived);
            socket->readAll(); // never reaches the HTTP server
            Answer(socket, HttpRequestGuard::Status(v), HttpRequestGuard::Reason(v));
            return;
        }
        if (guard.Completed() != before)
            deadline->start(requestWithinMs);
    }

    QPointer<WebGate> gate;
    QTcpSocket *socket;
    QString address;
    int requestWithinMs;
    HttpRequestGuard guard;
    QTimer *deadline;
};

WebGate::WebGate(const WebLimits &limits, QObject *parent) : QTcpServer(parent), limits(limits) {}

void WebGate::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QString address = socket->peerAddress().toString();
    if (open >= limits.connections || perAddress.value(address) >= limits.perAddress) {
        qCInfo(lcWeb) << "web connection refused: too many" << (open >= limits.connections ? "in all" : "from")
                      << address;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        Answer(socket, 503, "Service Unavailable");
        return;
    }
    ++open;
    ++perAddress[address];
    new GatedConnection(*this, socket, address);
    addPendingConnection(socket);
}

void WebGate::Released(const QString &address)
{
    --open;
    if (--perAddress[address] <= 0)
        perAddress.remove(address);
}
