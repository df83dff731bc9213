#include "voice/AnnouncementQueue.h"

#include <algorithm>
#include <utility>

namespace {

using Kind = Announcement::Kind;

// By kind: how much it matters when the queue is full, and how long it
// stays news. A best lap is news for a lap or so; "last lap" only while the
// leader is on it (a kart does a lap in 30 to 60 s, the call must come
// early); the results stay true longer.
struct KindRule {
    int weight;
    int64_t shelfLifeMs;
};
constexpr KindRule Rules[] = {
    {0, 15000}, // BestLap
    {1, 10000}, // LastLap
    {2, 30000}, // Winner
    {3, 60000}, // Podium
};

int Weight(Kind kind) { return Rules[int(kind)].weight; }

// b, arriving, makes a (waiting) pointless.
bool Supersedes(const Announcement &b, const Announcement &a)
{
    if (a.kind == Kind::BestLap && b.kind == Kind::BestLap)
        return a.category == b.category;
    return a.kind == Kind::LastLap && (b.kind == Kind::Winner || b.kind == Kind::Podium);
}

} // namespace

int64_t AnnouncementQueue::ShelfLifeMs(Kind kind) { return Rules[int(kind)].shelfLifeMs; }

QList<Announcement> AnnouncementQueue::Add(const Announcement &a, int64_t nowMs)
{
    QList<Announcement> gone;
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (Supersedes(a, it->announcement)) {
            gone << it->announcement;
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (waiting.size() >= MaxWaiting) {
        // The first of the least weight is the oldest of them.
        const auto least = std::min_element(waiting.begin(), waiting.end(), [](const Entry &x, const Entry &y) {
            return Weight(x.announcement.kind) < Weight(y.announcement.kind);
        });
        if (Weight(least->announcement.kind) > Weight(a.kind)) {
            gone << a;
            return gone;
        }
        gone << least->announcement;
        waiting.erase(least);
    }
    waiting.append({a, nowMs});
    return gone;
}

std::optional<Announcement> AnnouncementQueue::Next(int64_t nowMs, QList<Announcement> *dropped)
{
    while (!waiting.isEmpty()) {
        const Entry e = waiting.takeFirst();
        if (nowMs - e.queuedMs <= ShelfLifeMs(e.announcement.kind))
            return e.announcement;
        if (dropped)
            *dropped << e.announcement;
    }
    return std::nullopt;
}

QList<Announcement> AnnouncementQueue::TakeAll()
{
    QList<Announcement> all;
    for (const Entry &e : std::exchange(waiting, {}))
        all << e.announcement;
    return all;
}
