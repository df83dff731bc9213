#pragma once
// One thing the voice says: what it is about, in which language, the text.

#include <QString>

#include <cstdint>

enum class VoiceLanguage { Italian, English };

struct Announcement {
    enum class Kind {
        BestLap, // a new best lap of the day (of its category)
        LastLap, // the race leader has begun the last lap
        Winner,  // the winner has crossed the line
        Podium,  // the race is over: the first three
    };
    Kind kind = Kind::BestLap;
    // Whom it is about: the kart number where the track names karts, else
    // the transponder; 0 for the podium.
    int32_t subject = 0;
    QString category;   // of a best lap: a newer one of the same category replaces it
    VoiceLanguage language = VoiceLanguage::Italian;
    QString text;
    bool operator==(const Announcement &) const = default;
};
