#pragma once
// The XTra decoder reports one passing several times while the kart is over
// the loop. The filter keeps the last accepted decoder time of every
// transponder seen and refuses a passing that comes less than 5 s (decoder
// time) from it. The table only grows, 100 entries at a time, in the order
// transponders first appear; it is scanned linearly, which is plenty for the
// few hundred transponders of a session.

#include <cstdint>
#include <vector>

namespace codec {

class XTraRepeatFilter {
public:
    static constexpr int32_t RepeatWindowMs = 5000;
    static constexpr int GrowBy = 100;

    // True for a new passing (its time becomes the transponder's last time);
    // false for a repeat, which leaves the stored time as it is. Times are
    // compared both ways: a passing 6 s before the stored one is new.
    bool Accept(int32_t transponder, int32_t time);

    // Entries held, used or free.
    int Capacity() const { return int(table.size()); }

private:
    struct Entry {
        int32_t transponder = 0; // 0: free
        int32_t lastTime = 0;
    };
    std::vector<Entry> table;
};

} // namespace codec
