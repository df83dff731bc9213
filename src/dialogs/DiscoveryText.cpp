/*
 * Cuts single values out of a decoder's answer text by searching for a key and the next ';',
 * keeping no state between calls. What is not found comes back as an empty string.
 */
#include "dialogs/DiscoveryText.h"

namespace discovery {

QString MacOf(const QString &text)
{
    if (!text.contains(QLatin1String("MAC:")))
        return {};
    // "MAC:" begins every answer that has one.
    const qsizetype end = text.indexOf(QLatin1Char(';'), 4);
    return end < 0 ? QString() : text.mid(4, end - 4).trimmed();
}

QString RestOf(const QString &text)
{
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    return semicolon < 0 ? QString() : text.mid(semicolon + 1).trimmed();
}

QString ValueOf(const QString &text, const QString &key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    // In "Name: Box;Rel: 7" the key "Rel:" is found at 10, so the value starts at 10 + 4 + 1 = 15.
    const qsizetype start = at + key.size() + 1; // the blank after the key
    const qsizetype end = text.indexOf(QLatin1Char(';'), start);
    return text.mid(start, end < 0 ? -1 : end - start).trimmed();
}

QString Dequoted(const QString &value)
{
    if (!value.startsWith(QLatin1Char('"')))
        return value;
    QString inner = value.mid(1);
    if (inner.endsWith(QLatin1Char('"')))
        inner.chop(1);
    // Doubled quotes are joined only after the outer pair is gone.
    return inner.replace(QLatin1String("\"\""), QLatin1String("\"")).trimmed();
}

} // namespace discovery
