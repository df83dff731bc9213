/*
 * Decodes a capture once to check it and find its times, then hands out the original bytes in file
 * order. Load fills the list; Due moves a cursor through it, so each frame goes out once.
 */
#include "CaptureReplay.h"

#include "codec/P3Records.h"

#include <QFile>

QString CaptureReplay::Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    int lineNo = 0;
    while (!file.atEnd()) {
        // Skipped lines count too, so an error names the line as numbered in the file.
        ++lineNo;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray wire = QByteArray::fromHex(line);
        const codec::P3Decoded decoded = codec::DecodeP3Frame(wire);
        if (!decoded.ok())
            return QStringLiteral("%1:%2: not a P3 frame with a valid CRC").arg(path).arg(lineNo);
        Frame frame{wire, std::nullopt};
        if (decoded.frame.recordType == codec::P3Type::Passing)
            frame.passingUs = int64_t(decoded.frame.number(0x04));
        // Zero means no id yet; the first nonzero one stays.
        if (!decoderId)
            decoderId = uint32_t(decoded.frame.number(codec::P3DecoderIdField));
        frames.push_back(frame);
    }
    for (const Frame &f : frames)
        if (f.passingUs) {
            referenceUs = *f.passingUs - 1000000;
            return {};
        }
    return QStringLiteral("%1 holds no passing").arg(path);
}

std::vector<QByteArray> CaptureReplay::Due(int64_t clockUs)
{
    std::vector<QByteArray> due;
    // With passings at 5 s and 7 s, a clock of 6 s stops at the second, holding back everything
    // behind it.
    while (next < frames.size() && (!frames[next].passingUs || *frames[next].passingUs <= clockUs))
        due.push_back(frames[next++].wire);
    return due;
}
