#include "web/LiveTiming.h"

#include "core/LapTimeText.h"
#include "web/WebApi.h"
#include "web/WebLog.h"
#include "web/WebRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace {

// As text once, not once per viewer: a lap goes to hundreds of them.
QString Compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonArray RecordsJson(const QList<TDatiRecord> &records)
{
    QJsonArray out;
    for (const TDatiRecord &r : records)
        out.append(QJsonObject{{QStringLiteral("category"), r.category},
                               {QStringLiteral("name"), r.driverName},
                               {QStringLiteral("time"), FormatLapTime(false, false, r.bestTime)},
                               {QStringLiteral("timeMs"), r.bestTime}});
    return out;
}

} // namespace

LiveTiming::LiveTiming(LapStore &laps, DriverStore &drivers, const WebContext &context,
                       const QList<TDatiRecord> &records, int maxViewers, qint64 viewerBacklog, int greetWithinMs,
                       QObject *parent)
    : QObject(parent), laps(laps), drivers(drivers), context(context), maxViewers(maxViewers),
      viewerBacklog(viewerBacklog), greetWithinMs(greetWithinMs), records(records), epoch(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)), alive(new QTimer(this))
{
    alive->setInterval(AliveEveryMs);
    connect(alive, &QTimer::timeout, this, [this] {
        const QString message = Compact({{QStringLiteral("type"), QStringLiteral("alive")}});
        for (QWebSocket *s : Greeted())
            if (KeepsUp(s))
                Send(s, message);
    });
    alive->start();
}

void LiveTiming::LapRowWritten(const LapRow &row)
{
    Later([this, row] {
        try {
            Publish(QStringLiteral("lap"), QStringLiteral("lap"), LapJson(row, context.minimumLapMs, IsBest(row)));
        } catch (const std::exception &e) {
            qCWarning(lcWeb) << "lap not shown on the web:" << e.what();
        }
    });
}

void LiveTiming::RecordsChanged(const QList<TDatiRecord> &day)
{
    records = day;
    Later([this, day] { Publish(QStringLiteral("records"), QStringLiteral("records"), RecordsJson(day)); });
}

void LiveTiming::LapsCorrected()
{
    Later([this] {
        // Laps were split, merged or moved: every best is learned again.
        bestOfDay.clear();
        Publish(QStringLiteral("laps"), QStringLiteral("laps"), ShownLaps());
    });
}

void LiveTiming::RaceChanged()
{
    Later([this] { Publish(QStringLiteral("race"), {}, {}); });
}

void LiveTiming::SessionChanged()
{
    Later([this] { Publish(QStringLiteral("session"), QStringLiteral("session"), SessionJson(context.session)); });
}

void LiveTiming::Counted()
{
    viewerCount = int(viewers.size());
    emit viewerCountChanged(viewerCount);
}

// Defined here because destroying the viewers' unique_ptr needs the full QWebSocket type, which
// the header just forward declares.
LiveTiming::~LiveTiming() = default;

void LiveTiming::AddViewer(std::unique_ptr<QWebSocket> socket)
{
    if (int(viewers.size()) >= maxViewers) {
        qCInfo(lcWeb) << "viewer refused, already" << viewers.size();
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Sorry, too many viewers"));
        QWebSocket *s = socket.release();
        connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
        QTimer::singleShot(5000, s, &QObject::deleteLater); // a peer that never answers the close
        return;
    }
    QWebSocket *s = socket.get();
    // A viewer only listens: anything longer than a greeting is not one.
    s->setMaxAllowedIncomingFrameSize(512);
    s->setMaxAllowedIncomingMessageSize(512);
    connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString &text) { Greet(s, text); });
    connect(s, &QWebSocket::binaryMessageReceived, this, [this, s] { Drop(s); });
    connect(s, &QWebSocket::disconnected, this, [this, s] { Drop(s); });
    QTimer::singleShot(greetWithinMs, s, [this, s] {
        if (const Viewer *v = Find(s); v && !v->greeted) {
            qCInfo(lcWeb) << "viewer dropped: it never said where it stands" << s->peerAddress().toString();
            s->abort();
            Drop(s);
        }
    });
    viewers.push_back({std::move(socket), false});
    Counted();
}

LiveTiming::Viewer *LiveTiming::Find(QWebSocket *socket)
{
    const auto it = std::find_if(viewers.begin(), viewers.end(),
                                 [socket](const Viewer &v) { return v.socket.get() == socket; });
    return it == viewers.end() ? nullptr : &*it;
}

void LiveTiming::Greet(QWebSocket *socket, const QString &text)
{
    Viewer *viewer = Find(socket);
    if (!viewer || viewer->greeted)
        return; // one greeting per connection; later messages are ignored
    // Set before parsing, so an unreadable greeting uses up the one chance too; it parses to an
    // empty object and leads to a snapshot.
    viewer->greeted = true;
    const QJsonObject hello = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue since = hello.value(QStringLiteral("since"));
    const bool sameRun = hello.value(QStringLiteral("epoch")).toString() == epoch;
    // A missing, non-numeric or negative number becomes 0, which leads to a snapshot.
    const quint64 last = since.isDouble() && since.toDouble() >= 0 ? quint64(since.toDouble()) : 0;
    const quint64 oldestKept = kept.empty() ? sequence + 1 : kept.front().first;
    // Replay needs a number of this run that is not ahead of sent and whose successor is still
    // kept. With messages 501 to 2500 kept, a viewer at 500 gets all 2000, one at 499 would miss
    // 500 and gets a snapshot, and one at 2500 gets nothing until the next round.
    if (!sameRun || last == 0 || last > sent || last + 1 < oldestKept) {
        SendSnapshot(socket);
        return;
    }
    for (const auto &[seq, message] : kept)
        if (seq > last && seq <= sent)
            Send(socket, message);
}

void LiveTiming::Later(std::function<void()> publish)
{
    // A burst of passings goes out in one round: one write per viewer for
    // all that came in together.
    pending.push_back(std::move(publish));
    // The first entry of a batch schedules the Flush; later ones ride along with it.
    if (pending.size() == 1)
        QMetaObject::invokeMethod(this, &LiveTiming::Flush, Qt::QueuedConnection);
}

void LiveTiming::Flush()
{
    const std::vector<std::function<void()>> now = std::exchange(pending, {});
    for (const auto &publish : now)
        publish();
    const quint64 from = sent.exchange(sequence);
    const auto first = std::find_if(kept.begin(), kept.end(), [from](const auto &m) { return m.first > from; });
    if (first == kept.end())
        return;
    for (QWebSocket *s : Greeted())
        if (KeepsUp(s))
            for (auto m = first; m != kept.end(); ++m)
                Send(s, m->second);
}

QJsonArray LiveTiming::ShownLaps()
{
    QJsonArray shown;
    try {
        const QList<int32_t> disabled = drivers.BlacklistRows();
        const QList<LapRow> rows = laps.Q_selGiri(-1, context.now().date());
        for (const LapRow &r : rows) {
            if (shown.size() >= SnapshotLaps)
                break;
            if (WebShows(r, disabled.contains(r.transp), context.onlyRegistered))
                shown.append(LapJson(r, context.minimumLapMs, IsBest(r)));
        }
    } catch (const std::exception &e) {
        qCWarning(lcWeb) << "laps not read for the web:" << e.what();
    }
    return shown;
}

void LiveTiming::SendSnapshot(QWebSocket *socket)
{
    Send(socket, Compact({{QStringLiteral("type"), QStringLiteral("snapshot")},
                          {QStringLiteral("seq"), qint64(sent)},
                          {QStringLiteral("epoch"), epoch},
                          {QStringLiteral("laps"), ShownLaps()},
                          {QStringLiteral("records"), RecordsJson(records)},
                          {QStringLiteral("session"), SessionJson(context.session)}}));
}

void LiveTiming::Publish(const QString &type, const QString &key, const QJsonValue &value)
{
    QJsonObject o{{QStringLiteral("type"), type},
                  {QStringLiteral("seq"), qint64(++sequence)},
                  {QStringLiteral("epoch"), epoch}};
    // Race changes come with an empty key, so their message tells that the race changed but not
    // how.
    if (!key.isEmpty())
        o.insert(key, value);
    kept.emplace_back(sequence, Compact(o));
    // One goes in and at most one comes out: after message 2001 the oldest kept is 2.
    if (kept.size() > size_t(KeptMessages))
        kept.pop_front();
}

std::vector<QWebSocket *> LiveTiming::Greeted() const
{
    // A copy: sending may drop a viewer.
    std::vector<QWebSocket *> out;
    for (const Viewer &v : viewers)
        if (v.greeted)
            out.push_back(v.socket.get());
    return out;
}

void LiveTiming::Send(QWebSocket *socket, const QString &message)
{
    socket->sendTextMessage(message);
}

bool LiveTiming::KeepsUp(QWebSocket *socket)
{
    // What is still waiting from earlier rounds: a round of its own (a
    // catch-up, a burst) may be larger, and a phone reading along empties it.
    if (socket->bytesToWrite() <= viewerBacklog)
        return true;
    qCInfo(lcWeb) << "viewer dropped: it stopped reading" << socket->peerAddress().toString();
    // abort() may emit disconnected and so run Drop by itself; the call after it then finds no
    // entry and does nothing.
    socket->abort();
    Drop(socket);
    return false;
}

void LiveTiming::Drop(QWebSocket *socket)
{
    const auto it = std::find_if(viewers.begin(), viewers.end(),
                                 [socket](const Viewer &v) { return v.socket.get() == socket; });
    if (it == viewers.end())
        return;
    QWebSocket *s = it->socket.release();
    viewers.erase(it);
    s->disconnect(this);
    s->deleteLater(); // it may be inside one of its own signals
    Counted();
}

bool LiveTiming::IsBest(const LapRow &row)
{
    const std::optional<int32_t> t = ShownTime(row.tempo);
    const int minimumMs = context.minimumLapMs;
    if (row.tipo != 0 || !t || *t < minimumMs)
        return false;
    const QDate today = context.now().date();
    if (bestDay != today) {
        bestDay = today;
        bestOfDay.clear();
    }
    auto known = bestOfDay.find(row.transp);
    if (known == bestOfDay.end()) {
        int32_t best = *t;
        for (const LapRow &r : laps.Q_selGiriOggi(row.transp, today))
            if (const std::optional<int32_t> other = ShownTime(r.tempo); r.tipo == 0 && other && *other >= minimumMs) {
                best = std::min(best, *other);
                break; // sorted by time
            }
        known = bestOfDay.insert(row.transp, best);
    }
    if (*t > *known)
        return false;
    *known = *t;
    return true;
}
