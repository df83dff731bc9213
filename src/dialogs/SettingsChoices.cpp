/*
 * These functions judge the values of the settings dialog without touching its widgets. Serial
 * port entries are split into number and name, typed ports and addresses are checked for use, and
 * the chosen decoder setup is compared with the stored one. The checks return a translated
 * message, or an empty string when the value will do.
 */
#include "dialogs/SettingsChoices.h"

#include "codec/HostPort.h"
#include "decoders/ComPorts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

namespace {

// The problems are shown in the settings dialog, under its context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(TFormImposta)
};

// Each dot-separated label must begin and end with a letter or digit. A numeric text whose last
// group is 300 fits that pattern but has no letter or hyphen, so it is refused here as well as by
// QHostAddress.
bool IsHostName(const QString &host)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    // Digits and dots only is an address, and must be a whole one.
    static const QRegularExpression letter(QStringLiteral("[A-Za-z-]"));
    return name.match(host).hasMatch() && letter.match(host).hasMatch();
}

} // namespace

int EntryNumber(const QString &entry)
{
    return entry.section(QLatin1Char(';'), 0, 0).trimmed().toInt();
}

QString EntryName(const QString &entry)
{
    // Takes everything after the first semicolon, so "4;A;B" gives "A;B".
    const QString name = entry.section(QLatin1Char(';'), 1);
    return name.isEmpty() ? ComDevicePath(EntryNumber(entry)) : name;
}

bool DecodersMustRestart(int storedType, const std::array<QString, DetectionPoints> &storedPorts, int decoderType,
                         const PortChoices &ports)
{
    if (decoderType != storedType)
        return true;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].comNumber == 0)
            continue;
        // Listed ports compare as numbers: port 3 matches a stored " 3 ", while a stored text such
        // as "usb" counts as -1 and forces the restart.
        bool isNumber = false;
        const int stored = storedPorts[i].trimmed().toInt(&isNumber);
        if (ports[i].comNumber != (isNumber ? stored : -1))
            return true;
    }
    // Typed ports compare as exact text, so even an added space counts as a change.
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].comNumber == 0 && ports[i].text != storedPorts[i])
            return true;
    return false;
}

QString AddressProblem(const QString &text, bool required)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return required ? Text::tr("indirizzo mancante") : QString();
    const codec::HostPort hp = codec::ParseHostPort(t, 1);
    if (!hp.ok())
        return Text::tr("porta di rete non valida (1-65535)");
    if (QHostAddress(hp.host).isNull() && !IsHostName(hp.host))
        return Text::tr("indirizzo non valido");
    return {};
}

QString PortProblem(const PortChoice &port, const QString &stored)
{
    const QString t = port.text.trimmed();
    // These values pass without a look at the system: a listed port, an unchanged text, an empty
    // box, "0" and "usb" in any case.
    if (port.comNumber != 0 || port.text == stored || t.isEmpty() || t == QLatin1String("0") ||
        t.compare(QLatin1String("usb"), Qt::CaseInsensitive) == 0)
        return {};
    if (t.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(t) ? QString() : Text::tr("il dispositivo %1 non esiste").arg(t);
    // A plain number must lead to an existing device; whatever is neither path nor number is
    // judged as a network address.
    bool isNumber = false;
    const int number = t.toInt(&isNumber);
    if (isNumber) {
        const QString device = ComDevicePath(number);
        return !device.isEmpty() && QFileInfo::exists(device) ? QString()
                                                              : Text::tr("la porta %1 non esiste").arg(number);
    }
    return AddressProblem(t, true);
}
