#include "decoders/SerCompNT.h"

#include "codec/CompNTLine.h"
#include "codec/LineAssembler.h"

TThSerCompNT::TThSerCompNT(int decoderType, int detectionPoint, int comPort)
    : TThSeriale(decoderType, comPort, 9600, 'N', 8, 1, detectionPoint)
{
    Ready = true;
}

TThSerCompNT::~TThSerCompNT() { StopThread(); }

qint64 TThSerCompNT::StartSession()
{
    if (!ComHandle)
        return 0;
    // The device only sends while RTS is raised.
    RequestRts(true);
    StartPcSession();
    return 0;
}

void TThSerCompNT::StopSession()
{
    if (!ComHandle)
        return;
    RequestRts(false);
    Running = false;
}

void TThSerCompNT::run()
{
    codec::LineAssembler line('@', '\n');
    while (!Terminated() && !ComGone()) {
        char byte = 0;
        if (!ReadComByte(byte, 10)) {
            ReaderLoopDuties(0);
            continue;
        }
        if (line.push(byte) != codec::LineAssembler::Complete)
            continue;
        const QByteArray text = line.take();
        if (text.size() < 2 || text.at(0) != '@' || text.at(text.size() - 2) != '\r')
            continue;
        MarkDataSeen();
        // Stamped when the LF is handled, not when the '@' arrived.
        const codec::ClockSplit at = SessionClock();
        if (const auto transponder = codec::ParseCompNTLine(text))
            PostPlainPassing(DetectionPoint, *transponder, at);
    }
}

std::unique_ptr<TThSeriale> CreateCompNTReader(const DecoderPort &port)
{
    return std::make_unique<TThSerCompNT>(port.decoderType, port.point, port.comNumber);
}
