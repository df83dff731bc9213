/*
 * Runs the byte loop that the serial line readers inherit. The loop collects bytes into lines and
 * hands the finished ones to HandleLine; when the port is quiet it looks after the time request
 * and the idle duties instead. Commands do not go straight to the port: SendCommand encodes the
 * text and leaves it in Outbox, and the loop writes it at its next turn. StartSession clears the
 * time request state before it sends the request, so the retry and the log of dropped passings
 * start afresh with each session.
 */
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
    TimeRequestSent = Now();
    TimeRequestRepeated = false;
    UntimedDropped = 0;
    UntimedLogged = false;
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
    while (!Terminated() && HasComPort()) {
        if (!ComUsable(Rules.silenceLimitMs))
            continue;
        // Written before the read, so that a command goes out even while bytes keep arriving and
        // the idle branch is not reached.
        DrainOutbox();
        char byte = 0;
        if (!ReadComByte(byte, Rules.idleMs)) {
            WatchTimeRequest();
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

void LineReader::ComReopened()
{
    // The new port starts with RTS down; the decoder sends only while it is up.
    if (Rules.rtsWhileRunning && Running)
        RequestRts(true);
}

void LineReader::WatchTimeRequest()
{
    // The unsigned difference stays right when the counter wraps: logged at 4294967290 and now 5
    // gives 11 ms, not a huge or negative number.
    if (UntimedDropped > 0 && uint32_t(Now() - UntimedLoggedAt) >= DroppedLogIntervalMs)
        LogUntimedDrops();
    if (!Running || !AwaitingTimeReference() || uint32_t(Now() - TimeRequestSent) < TimeRequestRetryMs)
        return;
    // The exchange returns the old value, so the warning appears once per session while the
    // request itself is repeated.
    if (!TimeRequestRepeated.exchange(true))
        qCWarning(lcDecoder) << "point" << DetectionPoint << "no answer to the time request" << Rules.sessionCommand
                             << "; asking again every" << TimeRequestRetryMs << "ms until it comes";
    SendCommand(Rules.sessionCommand);
    TimeRequestSent = Now();
}

void LineReader::DropUntimedPassing(int transponder)
{
    ++UntimedDropped;
    LastUntimed = transponder;
    // The first of a session is told at once, the rest at the next due line.
    if (!UntimedLogged)
        LogUntimedDrops();
}

void LineReader::LogUntimedDrops()
{
    // Reading and zeroing the count in one step keeps a drop counted in between from being lost.
    qCWarning(lcDecoder) << "point" << DetectionPoint << "dropped" << UntimedDropped.exchange(0)
                         << "passing(s), the last of transponder" << LastUntimed.load()
                         << ": no time reference from the decoder in this session";
    UntimedLogged = true;
    UntimedLoggedAt = Now();
}

void LineReader::QueueWrite(const QByteArray &bytes)
{
    std::lock_guard lock(OutboxLock);
    Outbox.append(bytes);
    OutboxPending = true;
}

void LineReader::DrainOutbox()
{
    // While the port is gone the commands stay in Outbox and go out once it is back.
    if (!OutboxPending || ComGone())
        return;
    QList<QByteArray> out;
    {
        std::lock_guard lock(OutboxLock);
        // The swap keeps the lock short: a thread in QueueWrite does not have to wait for the
        // writes below, which can take up to a second each.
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
