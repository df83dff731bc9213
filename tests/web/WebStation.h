#pragma once
// A station with its web server on loopback, over a SQLite file in a
// temporary folder, and a plain HTTP client for it.

#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/StationFixture.h"
#include "support/Passings.h"
#include "web/WebServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

struct WebAnswer {
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names
};

inline RaceRow Racer(int transp, int laps, int32_t total, int32_t last, int32_t best, const QString &cognome,
                     const QDate &day)
{
    RaceRow r;
    r.transp = transp;
    r.nGiro = laps;
    r.tTotale = total;
    r.tempo = last;
    r.best = best;
    r.cognome = cognome;
    r.data = QDateTime(day, QTime(11, 0));
    return r;
}

struct WebStation {
    explicit WebStation(int maxViewers = 500, qint64 viewerBacklog = LiveTiming::DefaultViewerBacklog, int tMinimo = 20,
                        const WebLimits &limits = {})
    {
        fixture.Settings().WriteInt("tMinimo", tMinimo);
        db = fixture.OpenClean();
        if (!db)
            return;
        net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
        // Rows are stamped with the store's own day, so "today" is one day.
        runtime = std::make_unique<StationRuntime>(*db, *net, StationClock{SystemMilliseconds, [this] { return fixture.now; }});
        TimingCore &core = runtime->timing();
        core.freeLaps.pointConfigured = {true, false, false, false, false};
        core.state.rowCreatingPort = FinishLine;
        server = std::make_unique<WebService>(*runtime, maxViewers, viewerBacklog, limits);
        port = server->Listen(QHostAddress::LocalHost, 0);
    }

    QUrl Url(const QString &target) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target)); }

    WebAnswer Request(const QString &target, const QByteArray &method = "GET", const QByteArray &body = {})
    {
        QNetworkRequest request(Url(target));
        QNetworkReply *reply = http.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Ends the wait after 10 s, so a missing answer shows as status 0 instead of a test that
        // hangs.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        WebAnswer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        for (const auto &h : reply->rawHeaderPairs())
            a.headers.insert(h.first.toLower(), h.second);
        reply->deleteLater();
        return a;
    }

    // A finish-line passing of transp, laps of 30 s apart.
    void Pass(int transp)
    {
        eventMs += 30000;
        const Passing passing = PassingAt(FinishLine, transp, eventMs);
        runtime->OnPassing(passing);
    }

    StationFixture fixture;
    int64_t eventMs = 0;
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TDataNet> net;
    std::unique_ptr<StationRuntime> runtime;
    std::unique_ptr<WebService> server;
    quint16 port = 0;
    QNetworkAccessManager http;
};
