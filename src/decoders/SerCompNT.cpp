#include "decoders/SerCompNT.h"

#include "codec/CompNTLine.h"

TThSerCompNT::TThSerCompNT(int decoderType, int detectionPoint, int comPort)
    // The device only sends while RTS is raised; it has no status and no
    // clock, so there is no silence to watch.
    : LineReader(decoderType, detectionPoint, comPort, 9600, 1, LineRules{"@", 10, 0, true, {}})
{
    Ready = true;
    // A line waiting while the window times the one before would be
    // stamped late by as long.
    HandsOverWithoutWaiting = true;
}

TThSerCompNT::~TThSerCompNT() { StopThread(); }

void TThSerCompNT::HandleLine(const QByteArray &line)
{
    if (line.size() < 2 || line.front() != '@' || line.at(line.size() - 2) != '\r')
        return;
    MarkDataSeen();
    // Stamped when the LF is handled, not when the '@' arrived.
    const int64_t at = SessionTimeMs();
    if (const auto transponder = codec::ParseCompNTLine(line))
        PostPlainPassing(*transponder, at);
}

std::unique_ptr<TThSeriale> CreateCompNTReader(const DecoderPort &port)
{
    return std::make_unique<TThSerCompNT>(port.decoderType, port.point, port.comNumber);
}
