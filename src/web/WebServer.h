#pragma once
// The station's web server: live timing pages for the phones at the track,
// the JSON API and CSV downloads, and the WebSocket of the live page. It
// only reads: nothing a browser sends changes the station. Every file it
// hands out is built into the program (a track has no internet), and every
// answer carries a Content-Security-Policy that lets the pages run their own
// script and nothing else.
//
// Threads: WebService, on the station's thread, starts a thread of its own
// for the WebServer. The timing side never waits for it: each lap row,
// records change and race change is handed over as a value (queued), with
// what the pages need to know of the station besides. On its thread the
// WebServer accepts and limits connections (WebGate), answers requests from
// its own connection to the station's database (StoreReader), and sends
// the live viewers their messages.

#include "store/StoreReader.h"
#include "web/LiveTiming.h"
#include "web/WebApi.h"
#include "web/WebGate.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QUrl>

#include <memory>

class QThread;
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

    WebServer(const WebContext &context, const QList<TDatiRecord> &records, int maxViewers, qint64 viewerBacklog,
              const WebLimits &limits, QObject *parent = nullptr);

    // On the server's thread: the port listened on, 0 when it cannot.
    quint16 Listen(const QHostAddress &address, quint16 port);
    // On the server's thread; until it succeeds requests are a 503.
    void OpenStore(const StoreAccess &access);
    // What the timing side tells, on the server's thread.
    void SetContext(const WebContext &c) { context = c; }

    LiveTiming &live() { return timing; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    WebReply Answer(const QHttpServerRequest &request);

    WebContext context;
    StoreReader reader;
    WebApi api;
    LiveTiming timing;
    WebGate *gate;
    bool storeMissing = false; // the last try to open the reader failed
};

class WebService : public QObject {
    Q_OBJECT
public:
    WebService(StationRuntime &runtime, int maxViewers, qint64 viewerBacklog = LiveTiming::DefaultViewerBacklog,
               const WebLimits &limits = {}, QObject *parent = nullptr);
    // Stops the web thread, waiting a bounded time.
    ~WebService() override;

    // Listens (the web thread answers at once) and opens the web's own
    // connection to the database behind it; 0 when the port is taken.
    quint16 Listen(const QHostAddress &address, quint16 port);

    // Where a browser on the track's network finds the pages ("http://host:port/").
    QUrl Address() const;

    // Its counts may be read from here.
    const LiveTiming &live() const { return server->live(); }

    static constexpr int StopWithinMs = 5000;

private:
    void Post(std::function<void(WebServer &)> job);
    void LapRowWritten(const LapRow &row);
    // What changed, told to the viewers with the context of now.
    void TellOnce(bool &due, void (LiveTiming::*tell)());
    void RaceChanged();
    void SessionChanged();

    StationRuntime &runtime;
    QThread *thread;
    QObject *home; // lives on the web thread and holds the server
    WebServer *server = nullptr;
    QHostAddress listenedOn;
    quint16 listenedPort = 0;
    bool raceDue = false;
    bool sessionDue = false;
};

// Starts the web server when addrWeb names an address; null when it does
// not or the port is taken (logged: the station runs without its pages).
std::unique_ptr<WebService> StartWebServer(StationRuntime &runtime);
