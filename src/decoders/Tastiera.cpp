#include "decoders/Tastiera.h"

TThTastiera::TThTastiera(int decoderType) : TThSeriale(decoderType, 0, 0, 'N', 0, 0)
{
    Online = true;
    Ready = true;
}

TThTastiera::~TThTastiera() { StopThread(); }

void TThTastiera::InitDecoder()
{
    // The receiver panel shows the input as alive.
    PostStatus({.point = DetectionPoint, .online = Online});
}

qint64 TThTastiera::StartSession()
{
    StartPcSession();
    return 0;
}

void TThTastiera::StopSession() { Running = false; }

void TThTastiera::run()
{
    while (!Terminated()) {
        msleep(15);
        // Its ticks carry 0 milliseconds; its markers the real ones.
        ReaderLoopDuties(0, false);
    }
}

std::unique_ptr<TThSeriale> CreateKeyboardReader(const DecoderPort &port)
{
    return std::make_unique<TThTastiera>(port.decoderType);
}
