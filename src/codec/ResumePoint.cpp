#include "codec/ResumePoint.h"

#include <limits>

namespace codec {

ResumeChoice ChooseResumePoint(const QList<ResumePoint> &points, uint32_t decoderId, int point,
                               std::optional<int64_t> decoderNowMs)
{
    ResumeChoice choice;
    if (decoderId == 0)
        return choice;
    const auto later = [](const ResumePoint &a, const ResumePoint &b) {
        constexpr int64_t never = std::numeric_limits<int64_t>::min();
        return std::pair(a.lastTimeMs.value_or(never), a.lastPassing) >
               std::pair(b.lastTimeMs.value_or(never), b.lastPassing);
    };
    const ResumePoint *own = nullptr;
    const ResumePoint *latest = nullptr;
    for (const ResumePoint &r : points) {
        if (r.decoderId != decoderId)
            continue;
        if (r.point == point)
            own = &r;
        if (!latest || later(r, *latest))
            latest = &r;
    }
    if (!own)
        return choice;
    choice.movedSince = latest != own && later(*latest, *own);
    ResumePoint from = choice.movedSince ? *latest : *own;
    from.point = point;
    choice.from = from;
    // Stale is what came before the last stored passing's millisecond;
    // within it the numbers decide: karts crossing together share a time,
    // and one numbered after the last stored is new.
    if (from.lastTimeMs)
        choice.staleUpToMs = *from.lastTimeMs - 1;
    if (from.lastTimeMs && decoderNowMs && *decoderNowMs - *from.lastTimeMs > ResumeHorizonMs) {
        choice.beyondHorizon = true;
        choice.staleUpToMs = *decoderNowMs - ResumeHorizonMs;
    }
    return choice;
}

} // namespace codec
