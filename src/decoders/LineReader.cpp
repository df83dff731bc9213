#include "decoders/LineReader.h"

#include <QSerialPort>

#include <exception>

LineReader::LineReader(int decoderType, int detectionPoint, int comPort, int baud, int stopBits,
                       const QByteArray &startBytes, uint32_t silenceLimitMs)
    : TThSeriale(decoderType, comPort, baud, 'N', 8, stopBits, detectionPoint),
      StartBytes(startBytes),
      SilenceLimit(silenceLimitMs)
{
}

void LineReader::run()
{
    codec::LineAssembler line(StartBytes, '\n');
    while (!Terminated() && !ComGone()) {
        DrainOutbox();
        char byte = 0;
        if (!ReadComByte(byte, IdleMs)) {
            IdleDuties();
            continue;
        }
        const codec::LineAssembler::Result result = line.push(byte);
        if (result == codec::LineAssembler::Overflow) {
            LineOverflowed();
        } else if (result == codec::LineAssembler::Complete && !Terminated()) {
            // One bad line must never stop the reader.
            try {
                HandleLine(line.take());
            } catch (const std::exception &e) {
                qCWarning(lcDecoder) << "point" << DetectionPoint << "dropped a line:" << e.what();
            }
        }
    }
    DrainOutbox();
}

void LineReader::QueueWrite(const QByteArray &bytes)
{
    std::lock_guard lock(OutboxLock);
    Outbox.append(bytes);
    OutboxPending = true;
}

void LineReader::DrainOutbox()
{
    if (!OutboxPending || ComGone())
        return;
    QList<QByteArray> out;
    {
        std::lock_guard lock(OutboxLock);
        out.swap(Outbox);
        OutboxPending = false;
    }
    for (const QByteArray &bytes : out) {
        // A few dozen bytes at 9600 baud leave in well under a second.
        const bool queued = ComHandle->write(bytes) == bytes.size();
        ComHandle->waitForBytesWritten(1000);
        if (!queued || ComHandle->bytesToWrite() > 0)
            qCWarning(lcDecoder) << "point" << DetectionPoint << "could not send" << bytes << ComHandle->errorString();
    }
}

QString LineReader::DottedPortText() const
{
    return ComPort ? QStringLiteral("Com. %1").arg(ComPort) : QString();
}
