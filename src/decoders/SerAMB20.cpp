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
    if (!HasLink())
        return;
    Probing = true;
    RequestRts(true);
    WaitForDecoder(ProbeWaitMs, [this] { return Online.load(); });
    RequestRts(false);
    PostStatus({.point = DetectionPoint, .online = Online});
    Probing = false;
}

void TThSerAMB20::IdleDuties()
{
    // No PC clock ticks: the decoder's time records are the ticks.
    if (Running)
        PostMarkerAt(SessionTimeMs());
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
    const std::optional<int64_t> at = record->timeMs();
    if (!at) {
        qCWarning(lcDecoder) << "point" << DetectionPoint << "dropped a record with an impossible time:" << line;
        return;
    }
    if (record->isTimeRecord())
        PostClock(*at);
    else
        PostPassing({.point = DetectionPoint, .transp = record->transponder, .timeMs = *at, .hits = record->hits});
}

std::unique_ptr<TThSeriale> CreateAMB20Reader(const DecoderPort &port)
{
    return std::make_unique<TThSerAMB20>(port.decoderType, port.point, port.comNumber);
}
