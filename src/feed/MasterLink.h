#pragma once
// The link of a client station to its master station's lap feed. A client
// station shows the master's laps from the shared database; a lap message on
// the feed only tells it that something new is there to show. A link that
// fails or is lost is tried again, at first after a second and then less
// and less often, so a client started before its master, or one whose
// master was restarted, follows it again by itself.

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

class MasterLink : public QObject {
    Q_OBJECT
public:
    // The waits before each new try double from the first to the longest.
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LongestRetryMs = 30000;
    // A master that does not answer at all counts as failed after this.
    static constexpr int ConnectTimeoutMs = 5000;

    explicit MasterLink(QObject *parent = nullptr);

    // Connects only on a client station with an address ("host" or
    // "host:port", the feed's port 6648 by default). A call with another
    // address moves the link there; an empty address closes it.
    void ConnectMaster(bool clientStation, const QString &addrMaster);

signals:
    // (1, 3) when the link came up, (0, 3) when it failed or was lost: only
    // on a change, not for every failed try.
    void netStatus(int wParam, int lParam);
    // A complete lap message arrived.
    void masterLap();

private:
    enum class Shown { Nothing, Up, Down };
    void Connect();
    void Failed();
    void Show(Shown state);
    void DataAvailable();

    QTcpSocket *socket;
    QTimer *retry;
    QTimer *attempt;
    QString host;
    quint16 port = 0;
    int retryMs = FirstRetryMs;
    Shown shown = Shown::Nothing;
    QByteArray pending; // an incomplete message, up to its ETX
};
