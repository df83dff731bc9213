#pragma once
// The language of the station's texts for the whole run, chosen by the
// setting lingua (1 Italiano, 2 English): the station's own texts, Qt's own
// (the buttons of its boxes) and the default locale for dates and numbers
// whose form nobody fixed. Italian is the source language of the texts, so
// Italian needs only Qt's Italian; English needs only the station's English.

#include <QTranslator>

namespace Lingua {
constexpr int Italiano = 1;
constexpr int English = 2;
} // namespace Lingua

class StationLanguage {
public:
    StationLanguage() = default;
    ~StationLanguage();
    StationLanguage(const StationLanguage &) = delete;
    StationLanguage &operator=(const StationLanguage &) = delete;

    // Installs the translators of lingua into the running application,
    // replacing those of an earlier call; an unknown number is Italian.
    // False when a translation the language needs could not be loaded.
    bool Use(int lingua);

private:
    void Remove();

    QTranslator station;
    QTranslator qt;
};
