#pragma once
// The station's web server: live timing pages for the phones at the track,
// the JSON API and CSV downloads, and the WebSocket of the live page. It
// only reads: nothing a browser sends changes the station. Every file it
// hands out is built into the program (a track has no internet), and every
// answer carries a Content-Security-Policy that lets the pages run their own
// script and nothing else.

#include "web/LiveTiming.h"
#include "web/WebApi.h"

#include <QAbstractHttpServer>
#include <QHostAddress>

#include <memory>

class StationRuntime;
struct WebReply;

// The addrWeb setting: "address[:port]"; empty means no web server.
struct WebListenAddress {
    QHostAddress address;
    quint16 port = 0;
    bool on = false;
    explicit WebListenAddress(const QString &addrWeb);
};

class WebServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 8648;
    // Longer request targets are refused before any parameter is read.
    static constexpr int MaxTargetLength = 1024;

    WebServer(StationRuntime &runtime, int maxViewers, qint64 viewerBacklog = LiveTiming::DefaultViewerBacklog,
              QObject *parent = nullptr);

    LiveTiming &live() { return timing; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    WebReply Answer(const QHttpServerRequest &request);

    WebApi api;
    LiveTiming timing;
};

// Starts the web server when addrWeb names an address; null when it does
// not or the port is taken (logged: the station runs without its pages).
std::unique_ptr<WebServer> StartWebServer(StationRuntime &runtime);
