#pragma once
// Where the station stopped taking a decoder's passings: the number of the
// last passing whose rows are stored, for the decoder that numbered it on
// one detection point, and that passing's time on the decoder's clock.
// Decoders that number their passings keep them, so from here the station
// asks for what it has not stored yet. The time tells a decoder that counts
// afresh (its memory cleared) and one used elsewhere since.

#include <QList>

#include <cstdint>
#include <optional>

namespace codec {

struct ResumePoint {
    uint32_t decoderId = 0; // as the decoder tells it; 0 is no decoder
    int point = 0;
    uint32_t lastPassing = 0;
    std::optional<int64_t> lastTimeMs; // empty when kept by an earlier version
    bool operator==(const ResumePoint &) const = default;
};

// Passings older than this on the decoder's clock at a station's start were
// made elsewhere or in another day's session: a decoder lent to another
// track and brought back, or switched on at home for a test. A crash, a
// power cut or a lunch break is well inside it.
constexpr int64_t ResumeHorizonMs = 12 * 3600 * 1000;

struct ResumeChoice {
    std::optional<ResumePoint> from; // none: the passings are taken from now on
    // Passings at or before this decoder time are not taken (none: the
    // numbers alone decide).
    std::optional<int64_t> staleUpToMs;
    bool movedSince = false; // the decoder served another point after this one
    bool beyondHorizon = false;
};

// Where the decoder `decoderId`, now serving `point` with its clock at
// decoderNowMs (none when it has not told it), takes up. Its numbers are its
// own whatever point it serves, so its latest resume point anywhere is
// where it stopped being stored: one moved here from another point is not
// asked again for what that point stored, nor for what it made here before.
ResumeChoice ChooseResumePoint(const QList<ResumePoint> &points, uint32_t decoderId, int point,
                               std::optional<int64_t> decoderNowMs);

} // namespace codec
