/*
 * Compares a passing with the last accepted time of its transponder, in a table whose used entries
 * come before the free ones. The search ends at the first free entry, which a new transponder then
 * takes.
 */
#include "codec/XTraRepeatFilter.h"

#include <cstddef>
#include <cstdlib>

namespace codec {

bool XTraRepeatFilter::Accept(int32_t transponder, int32_t time)
{
    auto it = table.begin();
    for (; it != table.end(); ++it) {
        if (it->transponder == 0)
            break;
        if (it->transponder == transponder) {
            // The decoder's clock is 32-bit: the difference wraps with it.
            const int32_t difference = static_cast<int32_t>(uint32_t(time) - uint32_t(it->lastTime));
            if (std::llabs(int64_t(difference)) < RepeatWindowMs)
                return false;
            break;
        }
    }
    if (it == table.end()) {
        const size_t first = table.size();
        table.resize(first + GrowBy);
        // Resizing can move the entries and invalidate the iterator, so it is set again, to the
        // first added entry.
        it = table.begin() + std::ptrdiff_t(first);
    }
    *it = Entry{transponder, time};
    return true;
}

} // namespace codec
