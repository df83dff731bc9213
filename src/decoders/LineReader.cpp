#include "decoders/LineReader.h"

#include <exception>

LineReader::LineReader(int decoderType, int detectionPoint, int comPort, int baud, int stopBits, LineRules rules)
    : TThSeriale(decoderType, comPort, baud, 'N', 8, stopBits, detectionPoint), Rules(std::move(rules)),
      Line(Rules.startBytes, '\n')
{
}

qint64 LineReader::StartSession()
{
    if (!HasLink())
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
    if (!HasLink())
        return;
    if (Rules.rtsWhileRunning)
        RequestRts(false);
    Running = false;
}

void LineReader::SendCommand(const QByteArray &text)
{
    if (!HasLink())
        return;
    if (const std::optional<QByteArray> bytes = EncodeCommand(text))
        WriteToDecoder(*bytes);
    else
        qCWarning(lcDecoder) << "point" << DetectionPoint << "command not sent, the decoder cannot take it:"
                             << text.left(40);
}

void LineReader::run()
{
    // A reader whose decoder was not found has nothing to serve.
    if (HasLink())
        ServeLink(Rules.idleMs, Rules.silenceLimitMs);
}

void LineReader::LinkReceived(const QByteArray &bytes)
{
    for (char byte : bytes) {
        const codec::LineAssembler::Result result = Line.push(byte);
        if (result == codec::LineAssembler::Overflow) {
            LineOverflowed();
        } else if (result == codec::LineAssembler::Complete && !Terminated()) {
            // One bad line must never stop the reader.
            try {
                HandleLine(Line.take());
            } catch (const std::exception &e) {
                qCWarning(lcDecoder) << "point" << DetectionPoint << "dropped a line:" << e.what();
            }
        }
    }
}

void LineReader::ServeTurn()
{
    WatchTimeRequest();
    IdleDuties();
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

QString LineReader::DottedPortText() const
{
    return ComPort ? QStringLiteral("Com. %1").arg(ComPort) : QString();
}
