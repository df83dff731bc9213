#include "decoders/SerAMB20.h"

#include "codec/AMB20Record.h"

namespace {
// The decoder sends a time record every second once RTS is up.
constexpr int ProbeWaitMs = 2400;
} // namespace

TThSerAMB20::TThSerAMB20(int decoderType, int detectionPoint, int comPort)
    : LineReader(decoderType, detectionPoint, comPort, 9600, 2, LineRules{"@", 40, 0, true, {}})
{
    Ready = true;
}

TThSerAMB20::~TThSerAMB20() { StopThread(); }

void TThSerAMB20::InitDecoder()
{
    if (!ComHandle)
        return;
    Probing = true;
    RequestRts(true);
    WaitForDecoder(ProbeWaitMs, [this] { return Online.load(); });
    RequestRts(false);
    PostStatus(DetectionPoint, Online, -1, -1.0f, -1.0f, false, -1);
    Probing = false;
}

void TThSerAMB20::IdleDuties()
{
    // No PC clock ticks: the decoder's time records are the ticks.
    if (Running)
        PostMarkerAt(SessionClock());
    else
        MarkerId = 0;
}

void TThSerAMB20::HandleLine(const QByteArray &line)
{
    const std::optional<codec::AMB20Record> record = codec::ParseAMB20Record(line);
    if (!record)
        return;
    // Taken before the record counts: a record that ends the probe belongs
    // to the probe.
    const bool probing = Probing;
    MarkDataSeen();
    if (probing)
        return;
    const auto h = uint16_t(record->hours), m = uint16_t(record->minutes), s = uint16_t(record->seconds);
    if (record->isTimeRecord())
        PostClock(DetectionPoint, h, m, s, 0);
    else
        PostPassing(DetectionPoint, record->transponder, h, m, s, uint16_t(record->hundredths * 10), -1, record->hits,
                    -1, false, 0, -1.0f, -1.0f, 0, false);
}

std::unique_ptr<TThSeriale> CreateAMB20Reader(const DecoderPort &port)
{
    return std::make_unique<TThSerAMB20>(port.decoderType, port.point, port.comNumber);
}
