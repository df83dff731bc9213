#include "web/WebServer.h"

#include "codec/HostPort.h"
#include "station/StationRuntime.h"
#include "store/SqlEngine.h"
#include "web/WebLog.h"

#include "web/WebRows.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

namespace {

constexpr auto LivePath = "/live";

// With default-src 'none' each kind of content needs its own entry here: a page that starts using
// a font or a frame gets nothing until one is added. Inline scripts and styles are blocked too, so
// they belong in app.js and style.css.
constexpr auto SecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "manifest-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct Page {
    const char *path;
    const char *resource;
    const char *type;
};

constexpr Page Pages[] = {
    {"/", ":/web/live.html", "text/html; charset=utf-8"},
    {"/driver", ":/web/driver.html", "text/html; charset=utf-8"},
    {"/race", ":/web/race.html", "text/html; charset=utf-8"},
    {"/board", ":/web/board.html", "text/html; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
    {"/board.js", ":/web/board.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
    {"/board.css", ":/web/board.css", "text/css; charset=utf-8"},
    {"/icon.svg", ":/web/icon.svg", "image/svg+xml"},
};

WebReply StaticFile(const Page &page)
{
    // The file name comes from the table, not from the request, so a browser cannot name a file to
    // open.
    QFile file(QLatin1String(page.resource));
    if (!file.open(QIODevice::ReadOnly))
        return WebReply::Error(500, QStringLiteral("page missing from the program"));
    return {200, page.type, file.readAll(), {}};
}

} // namespace

WebListenAddress::WebListenAddress(const QString &addrWeb)
{
    const QString text = addrWeb.trimmed();
    if (text.isEmpty())
        return;
    const codec::HostPort where = codec::ParseHostPort(text, WebServer::DefaultPort);
    // QHostAddress parses numeric addresses and looks up no names, so localhost is translated by
    // hand; another name leaves the address null, and on stays false.
    address = where.host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                       : QHostAddress(where.host);
    port = where.port;
    // A host name or a bad port is no place to listen: no pages rather than wrong ones.
    on = where.ok() && !address.isNull();
}

WebServer::WebServer(const WebContext &context, const QList<TDatiRecord> &records, int maxViewers,
                     qint64 viewerBacklog, const WebLimits &limits, QObject *parent)
    : QAbstractHttpServer(parent), context(context), api(reader.laps, reader.races, reader.drivers, this->context),
      timing(reader.laps, reader.drivers, this->context, records, maxViewers, viewerBacklog, limits.greetWithinMs),
      gate(new WebGate(limits, this))
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            timing.AddViewer(nextPendingWebSocketConnection());
    });
}

quint16 WebServer::Listen(const QHostAddress &address, quint16 port)
{
    if (!gate->listen(address, port))
        return 0;
    bind(gate);
    return gate->serverPort();
}

void WebServer::OpenStore(const StoreAccess &access)
{
    QString error;
    if (reader.Open(access, &error)) {
        if (storeMissing)
            qCInfo(lcWeb) << "web pages have their laps again";
        storeMissing = false;
        return;
    }
    // A database server that is not up yet (the PC booted first): the pages
    // answer 503 and the web tries again, as the store does.
    if (!std::exchange(storeMissing, true))
        qCWarning(lcWeb) << "web pages without laps: the database cannot be opened:" << error;
    QTimer::singleShot(StoreEngine::ReconnectPauseMs, this, [this, access] { OpenStore(access); });
}

WebReply WebServer::Answer(const QHttpServerRequest &request)
{
    if (request.method() != QHttpServerRequest::Method::Get)
        return WebReply::Error(405, QStringLiteral("this server only reads"));
    const QUrl url = request.url();
    // Measured as encoded, path and query together without the "?": 24 + 1000 = 1024 characters
    // still pass, one more is a 414.
    if (url.path(QUrl::FullyEncoded).size() + url.query(QUrl::FullyEncoded).size() > MaxTargetLength)
        return WebReply::Error(414, QStringLiteral("request too long"));
    if (!request.body().isEmpty())
        return WebReply::Error(413, QStringLiteral("a request here has no body"));
    const QString path = url.path();
    if (path.startsWith(QLatin1String("/api/")))
        return api.Get(path, request.query());
    for (const Page &page : Pages)
        if (path == QLatin1String(page.path))
            return StaticFile(page);
    return WebReply::Error(404, QStringLiteral("no such page"));
}

bool WebServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Taking the live page's upgrade without an answer is what hands the
    // connection to the WebSocket side (newWebSocketConnection).
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0
        && request.url().path() == QLatin1String(LivePath))
        return true;
    const WebReply reply = Answer(request);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("Content-Security-Policy", SecurityPolicy);
    // Makes the browser keep to the Content-Type given instead of guessing one from the bytes.
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("Cache-Control", "no-cache");
    if (!reply.fileName.isEmpty())
        responder.writeHeader("Content-Disposition", "attachment; filename=\"" + reply.fileName.toUtf8() + '"');
    responder.writeBody(reply.body);
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Never reached: handleRequest answers every request itself.
}

WebService::WebService(StationRuntime &runtime, int maxViewers, qint64 viewerBacklog, const WebLimits &limits,
                       QObject *parent)
    : QObject(parent), runtime(runtime), thread(new QThread), home(new QObject)
{
    thread->setObjectName(QStringLiteral("web"));
    home->moveToThread(thread);
    thread->start();
    // Made on its thread, so that everything it holds (the HTTP server's
    // own WebSocket server among them) lives there.
    const WebContext context = StationWebContext(runtime);
    const QList<TDatiRecord> records = *runtime.timing().state.dayRecords.Lock();
    QMetaObject::invokeMethod(
        home, [&] { server = new WebServer(context, records, maxViewers, viewerBacklog, limits, home); },
        Qt::BlockingQueuedConnection);
    FreeLaps &laps = runtime.timing().freeLaps;
    // What the web needs to know of a lap row (its driver, whether the
    // transponder is disabled) is asked after the passing, once its lap
    // message has gone to the scoreboards.
    connect(&laps, &FreeLaps::lapRowWritten, this, [this](const LapRow &row) {
        QMetaObject::invokeMethod(this, [this, row] { LapRowWritten(row); }, Qt::QueuedConnection);
    });
    connect(&laps, &FreeLaps::dayRecordChanged, this, [this](const QList<TDatiRecord> &records, int) {
        // In order with the lap rows, behind them.
        QMetaObject::invokeMethod(
            this, [this, records] { Post([records](WebServer &s) { s.live().RecordsChanged(records); }); },
            Qt::QueuedConnection);
    });
    connect(&runtime.corrections(), &LapCorrections::lapsCorrected, this, [this] {
        // Behind the rows the correction changed.
        QMetaObject::invokeMethod(
            this, [this] { Post([](WebServer &s) { s.live().LapsCorrected(); }); }, Qt::QueuedConnection);
    });
    connect(&runtime, &StationRuntime::raceStateChanged, this, &WebService::RaceChanged);
    connect(&runtime.timing().race, &RaceMode::standingsChanged, this, &WebService::RaceChanged);
    connect(&runtime.timing().race, &RaceMode::phaseChanged, this, &WebService::RaceChanged);
    connect(&runtime.schedule(), &ScheduleRunner::scheduleChanged, this, &WebService::SessionChanged);
}

WebService::~WebService()
{
    home->deleteLater(); // the server with it, on its thread, as the thread ends
    thread->quit();
    if (!thread->wait(StopWithinMs)) {
        // Never terminated: the process is ending, and the thread with it.
        qCWarning(lcWeb) << "the web thread did not stop in time";
        return;
    }
    delete thread;
}

quint16 WebService::Listen(const QHostAddress &address, quint16 port)
{
    quint16 bound = 0;
    QMetaObject::invokeMethod(server, [&] { bound = server->Listen(address, port); }, Qt::BlockingQueuedConnection);
    if (bound != 0) {
        listenedOn = address;
        listenedPort = bound;
        const StoreAccess access = runtime.store().Access();
        Post([access](WebServer &s) { s.OpenStore(access); });
    }
    return bound;
}

QUrl WebService::Address() const
{
    QHostAddress host = listenedOn;
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6) {
        // Listening everywhere: a TV or a phone on the track's network comes
        // in through the PC's own address there.
        host = QHostAddress(QHostAddress::LocalHost);
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) {
                host = a;
                break;
            }
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host.toString());
    url.setPort(listenedPort);
    url.setPath(QStringLiteral("/"));
    return url;
}

void WebService::Post(std::function<void(WebServer &)> job)
{
    WebServer *s = server;
    QMetaObject::invokeMethod(s, [s, job = std::move(job)] { job(*s); }, Qt::QueuedConnection);
}

void WebService::LapRowWritten(const LapRow &row)
{
    TDataB &db = runtime.store();
    LapRow named = row;
    if (named.cognome.isEmpty() && named.nome.isEmpty() && db.drivers.NamesOpen()) {
        const DriverInfo driver = db.drivers.LookupDriver(row.transp); // pit rows carry no name
        named.cognome = driver.cognome;
        named.nome = driver.nome;
        named.categ = driver.categoria;
    }
    const WebContext context = StationWebContext(runtime);
    // The blacklist as the timing path has it: this runs on the timing
    // thread, which never asks the database.
    if (!WebShows(named, db.drivers.Listed(row.transp), context.onlyRegistered))
        return;
    Post([context, named](WebServer &s) {
        s.SetContext(context);
        s.live().LapRowWritten(named);
    });
}

void WebService::TellOnce(bool &due, void (LiveTiming::*tell)())
{
    // Taken once the change is whole (a race start resets the tables
    // first, a schedule step saves several sessions), and once for a burst
    // of changes.
    if (std::exchange(due, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, &due, tell] {
            due = false;
            const WebContext context = StationWebContext(runtime);
            Post([context, tell](WebServer &s) {
                s.SetContext(context);
                (s.live().*tell)();
            });
        },
        Qt::QueuedConnection);
}

void WebService::RaceChanged() { TellOnce(raceDue, &LiveTiming::RaceChanged); }

void WebService::SessionChanged() { TellOnce(sessionDue, &LiveTiming::SessionChanged); }

std::unique_ptr<WebService> StartWebServer(StationRuntime &runtime)
{
    const TDataB &db = runtime.store();
    const WebListenAddress at(db.settings.addrWeb);
    if (!at.on) {
        if (!db.settings.addrWeb.trimmed().isEmpty())
            qCWarning(lcWeb) << "no web pages: addrWeb" << db.settings.addrWeb << "is not an address";
        return nullptr;
    }
    WebLimits limits;
    limits.connections = db.settings.webViewers + 100;
    auto service = std::make_unique<WebService>(runtime, db.settings.webViewers, LiveTiming::DefaultViewerBacklog, limits);
    if (service->Listen(at.address, at.port) == 0) {
        qCWarning(lcWeb).noquote() << QStringLiteral("no web pages: cannot listen on %1:%2").arg(at.address.toString()).arg(at.port);
        return nullptr;
    }
    qCInfo(lcWeb).noquote() << QStringLiteral("web pages on %1:%2").arg(at.address.toString()).arg(at.port);
    qCInfo(lcWeb).noquote() << "big-screen board on" << service->Address().resolved(QUrl(QStringLiteral("board"))).toString();
    return service;
}
