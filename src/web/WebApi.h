#pragma once
// The read-only questions the web answers from the store: laps of a day or
// of one driver, the best laps, the race standings; each as JSON or, with
// ".csv" on the path, as a download. Parameters are checked before any
// query runs: a bad one is a 400 with a message that says which.
//
//     GET /api/laps[.csv]?date=2026-05-17&transp=12   (or name=Rossi)
//     GET /api/best[.csv]?date=2026-05-17
//     GET /api/race[.csv]

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

class StationRuntime;

struct WebReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QString fileName; // set: a download under this name
    static WebReply Json(const QJsonObject &o, int status = 200);
    static WebReply Error(int status, const QString &message);
};

class WebApi {
public:
    static constexpr int MaxNameLength = 64;
    static constexpr int32_t MaxTransponder = 99999999;

    explicit WebApi(StationRuntime &runtime) : runtime(runtime) {}

    // path starts with "/api/"; a path the API does not know is a 404.
    WebReply Get(const QString &path, const QUrlQuery &query);

    // The race as the pages show it: state, clock, what is left, standings.
    QJsonObject Race();

private:
    WebReply Laps(const QUrlQuery &query, bool csv);
    WebReply Best(const QUrlQuery &query, bool csv);
    WebReply RaceReply(bool csv);
    int MinimumLapMs() const;

    StationRuntime &runtime;
};
