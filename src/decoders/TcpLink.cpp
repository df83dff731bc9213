#include "decoders/TcpLink.h"

#include "decoders/Seriale.h"

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

// A decoder that loses power or its cable leaves a half-open connection
// that only probes find: after 8 s of quiet, every 3 s, so the link is
// re-opened long before the readers' silence watches give up.
void KeepProbing(QTcpSocket &socket)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const int fd = int(socket.socketDescriptor());
    const int idleSeconds = 8;
    const int intervalSeconds = 3;
    if (fd < 0 || ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) != 0)
        qCWarning(lcDecoder) << "could not set the keep-alive times of the decoder link";
#endif
}

} // namespace

TcpLink::TcpLink(QString host, quint16 port, int firstPauseMs, int maxPauseMs)
    : host(std::move(host)), port(port), firstPauseMs(firstPauseMs), maxPauseMs(maxPauseMs), pauseMs(firstPauseMs),
      socket(this), attempt(this)
{
    attempt.setSingleShot(true);
    connect(&attempt, &QTimer::timeout, this, [this] {
        sinceAttempt.start();
        socket.connectToHost(this->host, this->port);
    });
    connect(&socket, &QTcpSocket::connected, this, [this] {
        KeepProbing(socket);
        up = true;
        pauseMs = this->firstPauseMs;
        emit Connected();
    });
    connect(&socket, &QTcpSocket::readyRead, this, [this] { emit Received(socket.readAll()); });
    connect(&socket, &QTcpSocket::stateChanged, this, &TcpLink::OnState);
}

TcpLink::~TcpLink()
{
    // Closing the socket reports its end; nobody listens any more.
    socket.disconnect(this);
    socket.abort();
}

void TcpLink::Open() { attempt.start(0); }

bool TcpLink::Write(const QByteArray &bytes) { return IsConnected() && socket.write(bytes) == bytes.size(); }

void TcpLink::OnState(QAbstractSocket::SocketState state)
{
    if (state != QAbstractSocket::UnconnectedState)
        return;
    if (up) {
        up = false;
        emit Lost(socket.errorString());
        attempt.start(int(std::max<qint64>(0, firstPauseMs - sinceAttempt.elapsed())));
        return;
    }
    attempt.start(pauseMs);
    pauseMs = std::min(pauseMs * 2, maxPauseMs);
}
