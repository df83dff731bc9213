#include "decoders/LineReader.h"

#include <QSerialPort>

#include <exception>

LineReader::LineReader(int decoderType, int detectionPoint, int comPort, int baud, int stopBits, LineRules rules)
    : TThSeriale(decoderType, comPort, baud, 'N', 8, stopBits, detectionPoint), Rules(std::move(rules))
{
}

qint64 LineReader::StartSession()
{
    if (!ComHandle)
        return 0;
    if (Rules.rtsWhileRunning)
        RequestRts(true);
    ForgetTimeReference();
    if (!Rules.sessionCommand.isEmpty())
        SendCommand(Rules.sessionCommand);
    StartPcSession();
    return 0;
}

void LineReader::StopSession()
{
    if (!ComHandle)
        return;
    if (Rules.rtsWhileRunning)
        RequestRts(false);
    Running = false;
}

void LineReader::SendCommand(const QByteArray &text)
{
    if (!ComHandle)
        return;
    if (const std::optional<QByteArray> bytes = EncodeCommand(text))
        QueueWrite(*bytes);
    else
        qCWarning(lcDecoder) << "point" << DetectionPoint << "command not sent, the decoder cannot take it:"
                             << text.left(40);
}

void LineReader::run()
{
    codec::LineAssembler line(Rules.startBytes, '\n');
    while (!Terminated() && !ComGone()) {
        DrainOutbox();
        char byte = 0;
        if (!ReadComByte(byte, Rules.idleMs)) {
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
    if (!Terminated())
        ReportComGone(Rules.silenceLimitMs);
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
