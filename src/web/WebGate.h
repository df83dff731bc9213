#pragma once
// The web server's listening socket, with the limits Qt's HTTP server does
// not keep itself: the connections in all and per address, the time a
// connection has to send each request (one that never sends one, or sends
// its headers a byte at a time, is closed when it is up), and the sizes of
// a request (HttpRequestGuard), checked as its bytes arrive and before the
// HTTP server reads them. A connection over a limit is answered with its
// status and closed; it never reaches the HTTP server.

#include "codec/HttpRequestGuard.h"

#include <QHash>
#include <QTcpServer>

struct WebLimits {
    int connections = 600;   // pages and live viewers together
    int perAddress = 64;     // a phone opens a few; a flood from one host stops here
    int requestWithinMs = 10000; // from the connection or the last request to the end of the next head
    int greetWithinMs = 10000;   // a live viewer says where it stands, or gives its place back
    HttpLimits http;
};

class WebGate : public QTcpServer {
    Q_OBJECT
public:
    explicit WebGate(const WebLimits &limits, QObject *parent = nullptr);

    int OpenConnections() const { return open; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    friend class GatedConnection;
    void Released(const QString &address);

    WebLimits limits;
    int open = 0;
    QHash<QString, int> perAddress;
};
