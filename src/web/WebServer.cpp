/*
 * Answers the browsers' requests along one path: handleRequest lets a WebSocket upgrade on the
 * live path through, and for the rest asks Answer for a WebReply and writes it out under a common
 * set of headers. Answer first turns away what it does not take, then gives /api/ paths to WebApi
 * and looks the others up in a fixed table of built-in resources. An upgraded connection comes
 * back by signal and joins LiveTiming as a viewer. StartWebServer reads the address setting and
 * returns a server only once it is listening.
 */
#include "web/WebServer.h"

#include "codec/HostPort.h"
#include "station/StationRuntime.h"
#include "web/WebLog.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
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

// Paths are compared whole, so "/driver" is found and "/driver/" is a 404. A new file needs a row
// here as well as its place in the Qt resources.
constexpr Page Pages[] = {
    {"/", ":/web/live.html", "text/html; charset=utf-8"},
    {"/driver", ":/web/driver.html", "text/html; charset=utf-8"},
    {"/race", ":/web/race.html", "text/html; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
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

WebServer::WebServer(StationRuntime &runtime, int maxViewers, qint64 viewerBacklog, QObject *parent)
    : QAbstractHttpServer(parent), api(runtime), timing(runtime, maxViewers, viewerBacklog)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        // One signal may find several connections waiting, so the queue is emptied each time.
        while (hasPendingWebSocketConnections())
            timing.AddViewer(nextPendingWebSocketConnection());
    });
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

std::unique_ptr<WebServer> StartWebServer(StationRuntime &runtime)
{
    const TDataB &db = runtime.store();
    const WebListenAddress at(db.settings.addrWeb);
    if (!at.on) {
        // An empty setting is the operator's choice and stays silent; only a text that gives no
        // address is logged.
        if (!db.settings.addrWeb.trimmed().isEmpty())
            qCWarning(lcWeb) << "no web pages: addrWeb" << db.settings.addrWeb << "is not an address";
        return nullptr;
    }
    auto server = std::make_unique<WebServer>(runtime, db.settings.webViewers);
    // listen returns the port it got, or 0 on failure; the unique_ptr then destroys the server on
    // the way out.
    if (server->listen(at.address, at.port) == 0) {
        qCWarning(lcWeb).noquote() << QStringLiteral("no web pages: cannot listen on %1:%2").arg(at.address.toString()).arg(at.port);
        return nullptr;
    }
    qCInfo(lcWeb).noquote() << QStringLiteral("web pages on %1:%2").arg(at.address.toString()).arg(at.port);
    return server;
}
