#pragma once
// A TCP connection to a network decoder that carries only bytes: it
// connects, connects again whenever the link drops (pausing longer after
// each refused attempt), keeps the link probed, and says what happens by
// signals. It is made with its reader and moves to the reader's thread.

#include "decoders/DecoderLink.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

class TcpLink : public DecoderLink {
    Q_OBJECT
public:
    // After a refused attempt the next comes firstPauseMs later, each further
    // one twice as late, up to maxPauseMs. A link that was up and dropped is
    // asked again at once, but never sooner than firstPauseMs after the last
    // attempt: a decoder that takes connections and closes them straight
    // away must not keep the reader spinning.
    TcpLink(QString host, quint16 port, int firstPauseMs, int maxPauseMs);
    ~TcpLink() override;

    void Open() override;
    bool IsConnected() const override { return socket.state() == QAbstractSocket::ConnectedState; }
    bool Write(const QByteArray &bytes) override;
    QString ErrorText() const override { return socket.errorString(); }

private:
    void OnState(QAbstractSocket::SocketState state);

    const QString host;
    const quint16 port;
    const int firstPauseMs;
    const int maxPauseMs;
    int pauseMs;
    bool up = false;
    // Children, so that they move to the reader's thread with the link.
    QTcpSocket socket;
    QTimer attempt;
    QElapsedTimer sinceAttempt;
};
