#include "support/P3Capture.h"

#include <QFile>

namespace {

QList<QByteArray> Lines(const QString &path)
{
    QFile file(path);
    QList<QByteArray> lines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd())
        if (const QByteArray line = file.readLine().trimmed(); !line.isEmpty() && !line.startsWith('#'))
            lines.append(line);
    return lines;
}

} // namespace

QList<ExpectedPassing> ReadExpectedPassings(const QString &path)
{
    QList<ExpectedPassing> passings;
    QList<QByteArray> lines = Lines(path);
    if (lines.isEmpty())
        return passings;
    const QList<QByteArray> names = lines.takeFirst().split(',');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> cells = line.split(',');
        // Cells are found by column name, so the order of columns is free. For a missing column
        // indexOf gives -1 and value(-1) an empty array, which turns into 0 or an empty eventTime.
        auto cell = [&](const char *name) { return cells.value(names.indexOf(name)); };
        passings.append(ExpectedPassing{cell("passingNo").toUInt(), cell("transponder").toInt(),
                                        cell("decoderTimeUs").toULongLong(), cell("hits").toInt(),
                                        cell("strength").toInt(), cell("flags").toInt(),
                                        QString::fromLatin1(cell("eventTime"))});
    }
    return passings;
}

QList<QByteArray> ReadHexFrames(const QString &path)
{
    QList<QByteArray> frames;
    for (const QByteArray &line : Lines(path))
        frames.append(QByteArray::fromHex(line));
    return frames;
}

QString EventTimeText(int64_t ms)
{
    return QString::asprintf("%lld:%02d:%02d.%03d", static_cast<long long>(ms / 3600000), int(ms / 60000 % 60),
                             int(ms / 1000 % 60), int(ms % 1000));
}
