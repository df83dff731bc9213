#include "decoders/SerAMB20.h"

#include "codec/AMB20Record.h"
#include "codec/TimeOfDay.h"

#include <QDateTime>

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
    PostPendingMarker();
}

std::optional<int64_t> TThSerAMB20::ClockAt(uint32_t pcMs) const
{
    std::lock_guard lock(ClockLock);
    if (!LastDecoderTime)
        return std::nullopt;
    return *LastDecoderTime + int32_t(pcMs - LastDecoderTimeAt);
}

int64_t TThSerAMB20::Unwrapped(int64_t timeOfDayMs)
{
    std::lock_guard lock(ClockLock);
    const QDateTime pc = QDateTime::currentDateTime();
    const int64_t near = LastDecoderTime.value_or(pc.toMSecsSinceEpoch() + int64_t(pc.offsetFromUtc()) * 1000);
    LastDecoderTime = codec::UnwrapTimeOfDay(timeOfDayMs, near);
    LastDecoderTimeAt = Now();
    return *LastDecoderTime;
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
    if (!at || *at >= codec::DayMs) {
        qCWarning(lcDecoder) << "point" << DetectionPoint << "dropped a record with an impossible time:" << line;
        return;
    }
    const int64_t t = Unwrapped(*at);
    if (record->isTimeRecord())
        PostClock(t);
    else
        PostPassing({.point = DetectionPoint, .transp = record->transponder, .timeMs = t, .hits = record->hits});
}

std::unique_ptr<TThSeriale> CreateAMB20Reader(const DecoderPort &port)
{
    return std::make_unique<TThSerAMB20>(port.decoderType, port.point, port.comNumber);
}
