#include "decoders/SerdHXtra.h"

#include "codec/XTraLine.h"

TThSerdHXtra::TThSerdHXtra(int decoderType, int detectionPoint, int comPort)
    : LineReader(decoderType, detectionPoint, comPort, 19200, 1, LineRules{"$#", 40, 0, false, "HOST TIME"})
{
}

TThSerdHXtra::~TThSerdHXtra() { StopThread(); }

std::optional<QByteArray> TThSerdHXtra::EncodeCommand(const QByteArray &text) const
{
    return codec::BuildXTraCommand(text);
}

void TThSerdHXtra::HandleLine(const QByteArray &line)
{
    const std::optional<codec::XTraLine> l = codec::ParseXTraLine(line);
    if (!l)
        return;
    MarkDataSeen();
    if (l->kind == codec::XTraLine::HostTime) {
        // The answer's own text is not read: decoder times count from 0.
        TimeReference = 0;
        SessionStart = Now();
        Ready = true;
        return;
    }
    if (l->kind != codec::XTraLine::Passing || !Running)
        return;
    const codec::XTraPassing &p = l->passing;
    if (!TTransp.Accept(p.transponder, p.time))
        return;
    const int32_t reference = TimeReference;
    // Without the time answer a passing has no time in this session.
    if (reference < 0)
        return DropUntimedPassing(p.transponder);
    const int64_t d = int64_t(p.time) - reference;
    if (d <= 0)
        return;
    PostPassing({.point = DetectionPoint,
                 .transp = p.transponder,
                 .timeMs = d,
                 .passingNo = 0,
                 .hits = p.hits,
                 .strength = p.strength});
}

std::unique_ptr<TThSeriale> CreateXtraReader(const DecoderPort &port)
{
    return std::make_unique<TThSerdHXtra>(port.decoderType, port.point, port.comNumber);
}
