#pragma once
// What the voice says, in the station's language. Written for the ear, not
// the eye: a lap time is "52,345" in Italian (a dot there would be read as
// a thousands separator) and "1 minute 2.345" in English.

#include "voice/Announcement.h"

#include <QStringList>

// The station's language setting (lingua: 1 Italian, 2 English).
VoiceLanguage VoiceLanguageOf(int lingua);

QString SpokenLapTime(VoiceLanguage language, int32_t lapMs);
// The driver's name when the station knows one, else "kart 12" where the
// track names karts (kart > 0), else "transponder 1234".
QString SpokenDriver(int32_t kart, int32_t transp, const QString &name);

QString BestLapText(VoiceLanguage language, const QString &driver, const QString &category, int32_t lapMs);
QString LastLapText(VoiceLanguage language, const QString &leader);
QString WinnerText(VoiceLanguage language, const QString &winner);
// The first three (or fewer) in their order.
QString PodiumText(VoiceLanguage language, const QStringList &places);
