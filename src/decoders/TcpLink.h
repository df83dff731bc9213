#pragma once
// A TCP connection to a network decoder that carries only bytes: it
// connects, connects again whenever the link drops (pausing longer after
// each refused attempt), keeps the link probed, and says what happens by
// signals. It lives in the reader's thread and works on that thread's
// events.

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

class TcpLink : public QObject {
    Q_OBJECT
public:
    // After a refused attempt the next comes firstPauseMs later, each further
    // one twice as late, up to maxPauseMs. A link that was up and dropped is
    // asked again at once, but never sooner than firstPauseMs after the last
    // attempt: a decoder that takes connections and closes them straight
    // away must not keep the reader spinning.
    TcpLink(QString host, quint16 port, int firstPauseMs, int maxPauseMs);
    ~TcpLink() override;

    // Starts the first attempt; from then on the link keeps itself up.
    void Open();
    bool IsConnected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // False when the link is down or the socket refused the bytes.
    bool Write(const QByteArray &bytes);
    QString ErrorText() const { return socket.errorString(); }

signals:
    void Connected();
    void Lost(const QString &why); // a link that was up went down
    void Received(const QByteArray &bytes);

private:
    void OnState(QAbstractSocket::SocketState state);

    const QString host;
    const quint16 port;
    const int firstPauseMs;
    const int maxPauseMs;
    int pauseMs;
    bool up = false;
    QTcpSocket socket;
    QTimer attempt;
    QElapsedTimer sinceAttempt;
};
