#pragma once
// The codes a station is configured with: the decoder family (setting
// tipoTransp, station value "typeD") and the detection points 1..5.

// Any code outside 1..8 makes a station without a decoder: its only reader
// is the keyboard, which keeps the clock.
enum class DecoderType : int {
    CompNT = 1, // compatible no-timer line protocol
    AMB20 = 2,
    AMBrc = 3,
    P3 = 4,     // AMBrc3/4 P3, over TCP or a serial line
    TranX = 5,
    X2 = 6,     // MYLAPS X2 through the vendor SDK
    XTra = 7,   // DeHaardt XTra
    MyWer = 8,  // MyWer MCI 330
};

// Where a loop lies on the track. 0 is a reader that serves no point.
enum DetectionPoint : int {
    NoPoint = 0,
    FinishLine = 1,
    Split1 = 2,
    Split2 = 3,
    PitIn = 4,
    PitOut = 5,
};
constexpr int DetectionPoints = 5;
