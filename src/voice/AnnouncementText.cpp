#include "voice/AnnouncementText.h"

#include <QRegularExpression>

namespace {

bool Italian(VoiceLanguage language) { return language == VoiceLanguage::Italian; }

} // namespace

VoiceLanguage VoiceLanguageOf(int lingua) { return lingua == 2 ? VoiceLanguage::English : VoiceLanguage::Italian; }

QString SpokenLapTime(VoiceLanguage language, int32_t lapMs)
{
    const int32_t minutes = lapMs / 60000;
    const QString seconds = QStringLiteral("%1%2%3")
                                .arg((lapMs / 1000) % 60)
                                .arg(Italian(language) ? QLatin1Char(',') : QLatin1Char('.'))
                                .arg(lapMs % 1000, 3, 10, QLatin1Char('0'));
    if (minutes == 0)
        return seconds;
    if (Italian(language))
        return QStringLiteral("%1 %2 e %3").arg(minutes).arg(minutes == 1 ? "minuto" : "minuti", seconds);
    return QStringLiteral("%1 %2 %3").arg(minutes).arg(minutes == 1 ? "minute" : "minutes", seconds);
}

QString SpokenDriver(int32_t kart, int32_t transp, const QString &name)
{
    // The feed names an unknown driver by his transponder number.
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d*$"));
    const QString trimmed = name.trimmed();
    if (!digitsOnly.match(trimmed).hasMatch())
        return trimmed;
    // The same words in both languages.
    return kart > 0 ? QStringLiteral("kart %1").arg(kart) : QStringLiteral("transponder %1").arg(transp);
}

QString BestLapText(VoiceLanguage language, const QString &driver, const QString &category, int32_t lapMs)
{
    const QString time = SpokenLapTime(language, lapMs);
    if (Italian(language))
        return category.isEmpty() ? QStringLiteral("Miglior giro del giorno: %1, %2").arg(driver, time)
                                  : QStringLiteral("Miglior giro del giorno in %1: %2, %3").arg(category, driver, time);
    return category.isEmpty() ? QStringLiteral("Best lap of the day: %1, %2").arg(driver, time)
                              : QStringLiteral("Best lap of the day in %1: %2, %3").arg(category, driver, time);
}

QString LastLapText(VoiceLanguage language, const QString &leader)
{
    return Italian(language) ? QStringLiteral("Ultimo giro! In testa %1").arg(leader)
                             : QStringLiteral("Last lap! %1 leads").arg(leader);
}

QString WinnerText(VoiceLanguage language, const QString &winner)
{
    return Italian(language) ? QStringLiteral("Vince %1!").arg(winner) : QStringLiteral("%1 wins!").arg(winner);
}

QString PodiumText(VoiceLanguage language, const QStringList &places)
{
    static const char *const italian[] = {"primo", "secondo", "terzo"};
    static const char *const english[] = {"first", "second", "third"};
    QStringList parts;
    for (qsizetype i = 0; i < places.size() && i < 3; ++i)
        parts << QStringLiteral("%1 %2").arg(QLatin1String(Italian(language) ? italian[i] : english[i]), places[i]);
    return (Italian(language) ? QStringLiteral("Podio: ") : QStringLiteral("Podium: ")) +
           parts.join(QLatin1String(", ")) + QLatin1Char('.');
}
