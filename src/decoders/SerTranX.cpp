#include "decoders/SerTranX.h"

#include "codec/TranXLine.h"

TThSerTranX::TThSerTranX(int decoderType, int detectionPoint, int comPort)
    // The decoder sends a status line every few seconds while it is alive;
    // t asks for its synchronisation record.
    : LineReader(decoderType, detectionPoint, comPort, 9600, 2, LineRules{"$#", 40, 7000, false, "t"})
{
}

TThSerTranX::~TThSerTranX() { StopThread(); }

std::optional<QByteArray> TThSerTranX::EncodeCommand(const QByteArray &text) const
{
    return codec::BuildTranXCommand(text);
}

void TThSerTranX::LineOverflowed()
{
    // 2000 bytes without a line end is a wrong baud rate or a babbling
    // decoder: throw away what waits and start over.
    CurrentLink()->ClearInput();
}

void TThSerTranX::HandleLine(const QByteArray &line)
{
    const std::optional<codec::TranXLine> l = codec::ParseTranXLine(line);
    if (!l)
        return;
    MarkDataSeen();
    if (l->kind == '#') {
        PostStatus({.point = DetectionPoint, .online = true, .noise = l->noise});
        return;
    }
    if (!Running)
        return;
    if (l->isSync()) {
        DecoderTimeRef = l->time;
        SessionStart = Now();
        Ready = true;
        return;
    }
    const int64_t reference = DecoderTimeRef;
    if (reference == -1) {
        DropUntimedPassing(l->transponder);
        return;
    }
    const int64_t t = int64_t(l->time) - reference;
    if (t <= 0)
        return;
    PostPassing({.point = DetectionPoint,
                 .transp = l->transponder,
                 .timeMs = t,
                 .passingNo = 0,
                 .hits = l->hits,
                 .strength = l->strength,
                 .battlow = l->battlow()});
}

std::unique_ptr<TThSeriale> CreateTranXReader(const DecoderPort &port)
{
    return std::make_unique<TThSerTranX>(port.decoderType, port.point, port.comNumber);
}
