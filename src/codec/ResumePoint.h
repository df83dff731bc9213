#pragma once
// Where the station stopped taking a decoder's passings: the number of the
// last passing whose rows are stored, for the decoder that numbered it on
// one detection point. Decoders that number their passings keep them, so
// from here the station asks for what it has not stored yet.

#include <cstdint>

namespace codec {

struct ResumePoint {
    uint32_t decoderId = 0; // as the decoder tells it; 0 is no decoder
    int point = 0;
    uint32_t lastPassing = 0;
};

} // namespace codec
