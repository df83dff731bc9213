#pragma once
// Everything the station knows about a decoder family, in one row each: its
// name in the settings list, how it is reached, what it can do and what its
// clock is. Windows, panels and the runtime ask the table; adding a family is
// one row here, one reader and one codec.

#include "decoders/DecoderPort.h"
#include "decoders/DecoderTypes.h"

#include <memory>
#include <span>

class TThSeriale;

using ReaderFactory = std::unique_ptr<TThSeriale> (*)(const DecoderPort &);

// What the times of a family's passings count on.
enum class DecoderClock {
    // A count the reader starts (the PC's, or the decoder's read against a
    // reference taken at each session start): it does not outlive a session.
    SessionOnly,
    // The decoder's time of day, which starts again at its midnight.
    TimeOfDay,
    // The decoder's date and time, kept across sessions and restarts.
    Absolute,
};

// The ways of reaching a decoder a family offers, as a set.
class TransportSet {
public:
    constexpr TransportSet(std::initializer_list<DecoderTransport> transports)
    {
        for (DecoderTransport t : transports)
            bits |= Bit(t);
    }
    constexpr bool has(DecoderTransport t) const { return bits & Bit(t); }

private:
    static constexpr unsigned Bit(DecoderTransport t) { return 1u << unsigned(t); }
    unsigned bits = 0;
};

struct DecoderFamily {
    DecoderType decoderType;
    const char *name; // as the settings list shows it (translated in the TFormImposta context)
    TransportSet transports;
    bool search;              // the settings dialog looks for its decoders on the network
    bool networkSetup;        // a found decoder's address and mask can be set
    bool receiverTuning;      // the receiver panel sets its sensitivity and level
    bool resendAndResume;     // it keeps numbered passings, resends them and resumes after the last taken
    DecoderClock clock;
    bool transponderReadings; // transponder temperature and voltage, shown as lap columns
    ReaderFactory create;     // null while the family is not part of this build
};

// The families in the settings list's order (not the codes' order).
std::span<const DecoderFamily> DecoderFamilies();

// The family of a DecoderType; any code outside 1..8 is the keyboard, the
// reader of a station without a decoder.
const DecoderFamily &FamilyFor(int decoderType);
inline const DecoderFamily &FamilyFor(DecoderType decoderType) { return FamilyFor(int(decoderType)); }

// The family a station takes before one is chosen, and a client station
// whose master has not told its own.
constexpr DecoderType DefaultDecoderType = DecoderType::AMBrc;
