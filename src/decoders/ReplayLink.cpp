#include "decoders/ReplayLink.h"

void ReplaySession::Answer(const QByteArray &request, const QByteArray &reply)
{
    std::lock_guard guard(lock);
    rules.append({request, reply});
}

void ReplaySession::Send(uint32_t atMs, const QByteArray &bytes)
{
    std::lock_guard guard(lock);
    entries.append({atMs, bytes});
}

bool ReplaySession::Done() const
{
    std::lock_guard guard(lock);
    return next == entries.size();
}

QByteArray ReplaySession::Written() const
{
    std::lock_guard guard(lock);
    return written;
}

MillisecondClock ReplaySession::Clock() const
{
    return [now = now] { return now->load(); };
}

QList<QByteArray> ReplaySession::Take(const QByteArray &bytes)
{
    std::lock_guard guard(lock);
    written += bytes;
    QList<QByteArray> due;
    for (Rule &rule : rules) {
        for (qsizetype at = written.indexOf(rule.request, rule.searchFrom); at >= 0;
             at = written.indexOf(rule.request, rule.searchFrom)) {
            rule.searchFrom = at + rule.request.size();
            due.append(rule.reply);
        }
    }
    return due;
}

bool ReplaySession::Next(QByteArray &bytes)
{
    if (!playing)
        return false;
    std::lock_guard guard(lock);
    if (next == entries.size())
        return false;
    const Entry &entry = entries[next++];
    *now = entry.atMs;
    bytes = entry.bytes;
    return true;
}

ReplayLink::ReplayLink(std::shared_ptr<ReplaySession> session) : session(std::move(session)), turn(this)
{
    // One entry a turn, so that the reader's loop duties run between them
    // as they would between a decoder's records; a quiet session looks
    // every few milliseconds whether it is to play.
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, this, &ReplayLink::Turn);
}

void ReplayLink::Open()
{
    open = true;
    turn.start();
    emit Connected();
}

bool ReplayLink::Write(const QByteArray &bytes)
{
    if (!open)
        return false;
    replies += session->Take(bytes);
    return true;
}

void ReplayLink::Turn()
{
    for (const QByteArray &reply : std::exchange(replies, {}))
        emit Received(reply);
    QByteArray bytes;
    if (session->Next(bytes)) {
        turn.setInterval(0);
        emit Received(bytes);
    } else {
        turn.setInterval(5);
    }
}
