#pragma once
// The voice's rate limit: one announcement speaks at a time and at most
// MaxWaiting wait for it, each for its shelf life only, so the voice never
// falls behind the track.
//
// - A newer best lap of a category replaces the one of that category still
//   waiting: the older record is beaten already.
// - The winner or the podium replaces a "last lap" still waiting: the last
//   lap is over.
// - Full: the waiting announcement that matters least goes (a best lap
//   before a last lap before the winner before the podium; the oldest among
//   equals), or the new one when it matters least of all.
// - What waited longer than its shelf life is dropped when its turn comes.
// The rest speak in the order they came.

#include "voice/Announcement.h"

#include <QList>

#include <optional>

class AnnouncementQueue {
public:
    static constexpr int MaxWaiting = 3;
    static int64_t ShelfLifeMs(Announcement::Kind kind);

    // Returns what was merged away or dropped to make room (maybe a itself).
    QList<Announcement> Add(const Announcement &a, int64_t nowMs);
    // The next to speak; those gone stale on the way into dropped.
    std::optional<Announcement> Next(int64_t nowMs, QList<Announcement> *dropped = nullptr);
    qsizetype Waiting() const { return waiting.size(); }
    // Empties the queue; what waited.
    QList<Announcement> TakeAll();

private:
    struct Entry {
        Announcement announcement;
        int64_t queuedMs = 0;
    };
    QList<Entry> waiting;
};
