#pragma once
// The live page's WebSocket viewers. Every lap row the station writes, every
// change of the day's records and of the race goes to each viewer as one
// JSON message with a sequence number. The last messages are kept, so a
// phone that slept or lost the Wi-Fi says the last number it saw when it
// comes back and gets exactly what it missed; one that missed more than is
// kept (or saw a station that has restarted since) gets a fresh snapshot.
//
// Viewer to station, once after connecting:  {"since": 41, "epoch": "..."}
// Station to viewer:  {"seq": 42, "epoch": "...", "type": "lap", "lap": {...}}
//                     types: lap, records, race, laps (the day's laps again,
//                     after a correction), session (the current session,
//                     as SessionJson in web/WebApi.h); snapshot (seq = the
//                     newest, with "session" too)
//                     and alive (no seq, every few seconds, so a page can
//                     tell a dead connection from a quiet track).
//
// It lives on the web server's thread: the timing side hands it what
// happened as values (queued), and it asks its own connection the rest.

#include "codec/FeedMessages.h"
#include "store/DriverStore.h"
#include "store/LapStore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QWebSocket;
class QTimer;
struct WebContext;

class LiveTiming : public QObject {
    Q_OBJECT
public:
    static constexpr int KeptMessages = 2000;
    static constexpr int SnapshotLaps = 50;
    static constexpr int AliveEveryMs = 10000;
    // A viewer that stops reading is dropped once this much still waits for
    // it when the next round of messages is due.
    static constexpr qint64 DefaultViewerBacklog = 256 * 1024;

    // laps and drivers: the web's own connection; context: what the timing
    // side told; records: the day's at the start.
    LiveTiming(LapStore &laps, DriverStore &drivers, const WebContext &context, const QList<TDatiRecord> &records,
               int maxViewers, qint64 viewerBacklog = DefaultViewerBacklog, int greetWithinMs = 10000,
               QObject *parent = nullptr);
    ~LiveTiming() override;

    // Takes the connection; beyond maxViewers it is closed with a reason.
    void AddViewer(std::unique_ptr<QWebSocket> socket);
    // Both may be read from any thread.
    int ViewerCount() const { return viewerCount; }
    quint64 LastSequence() const { return sent; }

    // What the timing side tells, each on this object's thread: a lap row
    // the pages show (named, never of a disabled transponder), the day's
    // records, a change of the race.
    void LapRowWritten(const LapRow &row);
    void RecordsChanged(const QList<TDatiRecord> &records);
    // Laps were corrected: the viewers get the day's laps again.
    void LapsCorrected();
    void RaceChanged();
    // The current session changed (state, standings, another session).
    void SessionChanged();

signals:
    // A viewer was taken or dropped; the count after it.
    void viewerCountChanged(int viewers);

private:
    struct Viewer {
        std::unique_ptr<QWebSocket> socket;
        bool greeted = false; // messages flow once the viewer said where it stands
    };

    void Later(std::function<void()> publish);
    void Flush();
    void Publish(const QString &type, const QString &key, const QJsonValue &value);
    void Greet(QWebSocket *socket, const QString &text);
    void SendSnapshot(QWebSocket *socket);
    // The day's newest laps the pages show, as JSON.
    QJsonArray ShownLaps();
    void Send(QWebSocket *socket, const QString &message);
    // False when the viewer was dropped for not reading.
    bool KeepsUp(QWebSocket *socket);
    void Drop(QWebSocket *socket);
    Viewer *Find(QWebSocket *socket);
    std::vector<QWebSocket *> Greeted() const;
    bool IsBest(const LapRow &row);
    void Counted();

    LapStore &laps;
    DriverStore &drivers;
    const WebContext &context;
    int maxViewers;
    qint64 viewerBacklog;
    // A viewer says where it stands at once; one that stays silent this
    // long gives its place back.
    int greetWithinMs;
    QList<TDatiRecord> records; // the day's, as last told
    QString epoch; // changes at every start: sequence numbers of another run mean nothing
    quint64 sequence = 0; // of the newest message
    std::atomic<quint64> sent{0}; // of the newest message the viewers have been sent
    std::atomic<int> viewerCount{0};
    std::vector<std::function<void()>> pending;
    std::deque<std::pair<quint64, QString>> kept;
    std::vector<Viewer> viewers;
    // Best lap of each transponder today, learned from the store at first sight.
    QHash<int32_t, int32_t> bestOfDay;
    QDate bestDay;
    QTimer *alive;
};
