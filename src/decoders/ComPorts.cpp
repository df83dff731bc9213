/*
 * Translates between station port numbers and Linux device paths. One table of ranges serves both
 * directions, and the port list is numbered by it too, so a listed number leads back to its
 * device.
 */
#include "decoders/ComPorts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace {
struct Range {
    int first;
    const char *prefix;
};
// The device index is the number minus first: 203 is /dev/ttyACM2.
constexpr Range ranges[] = {{1, "/dev/ttyS"}, {101, "/dev/ttyUSB"}, {201, "/dev/ttyACM"}, {301, "/dev/pts/"}};
constexpr int rangeWidth = 99;
constexpr int ptsWidth = 699;
} // namespace

QString ComDevicePath(int comNumber)
{
    for (const Range &r : ranges) {
        const int width = r.first == 301 ? ptsWidth : rangeWidth;
        if (comNumber >= r.first && comNumber < r.first + width)
            return QLatin1String(r.prefix) + QString::number(comNumber - r.first);
    }
    // Zero, negative numbers and the gaps 100, 200 and 300 end here.
    return {};
}

int ComNumberForDevice(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A device that is absent has no canonical path; its name as given still yields the number.
    const QString device = canonical.isEmpty() ? path : canonical;
    for (const Range &r : ranges) {
        const QString prefix = QLatin1String(r.prefix);
        if (!device.startsWith(prefix))
            continue;
        bool ok = false;
        const int index = device.mid(prefix.size()).toInt(&ok);
        const int width = r.first == 301 ? ptsWidth : rangeWidth;
        // /dev/ttySAC0 matches the first prefix, but "AC0" is no number, so it ends as 0.
        if (ok && index >= 0 && index < width)
            return r.first + index;
    }
    return 0;
}

int ComNumberFromSetting(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('/')))
        return ComNumberForDevice(t);
    bool ok = false;
    const int n = t.toInt(&ok);
    // Numbers are not checked against the ranges, so -1 passes as well.
    return ok ? n : 0;
}

void ListComPorts(QStringList &list)
{
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const int number = ComNumberForDevice(info.systemLocation());
        if (number == 0)
            continue;
        // A port without a description still gets its line, with an empty name.
        const QString name = info.description().isEmpty()
                                 ? QString()
                                 : QStringLiteral("%1 (%2)").arg(info.description(), info.portName());
        list.append(QStringLiteral("%1;%2").arg(number).arg(name));
    }
}
