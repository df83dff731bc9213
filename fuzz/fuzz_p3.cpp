// Whatever a P3 decoder may send: escaped pieces through the frame assembly,
// unescaping and CRC check; and, since random bytes seldom pass a CRC, the
// same bytes as the payload of a well-framed record, through the field walk,
// every record reader, the texts and the passing order.

#include "codec/P3PassingOrder.h"
#include "codec/P3Records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void ReadEverything(const codec::P3Frame &f, codec::P3PassingOrder &order, uint32_t now)
{
    const QLocale c = QLocale::c();
    const codec::P3Passing p = codec::ReadP3Passing(f);
    (void)codec::ReadP3Status(f);
    (void)codec::P3DecoderInfo(codec::ReadP3Version(f), c);
    (void)codec::P3DecoderDetails(codec::ReadP3Details(f));
    (void)codec::P3DebugText(f);
    (void)codec::P3DiscoveryLine(f, c);
    if (p.passingNo)
        (void)order.Offer(p, now);
    if (f.recordType == codec::P3Type::Resend)
        (void)order.ResendEnded();
    if (f.recordType == codec::P3Type::Error)
        (void)order.Reconnected(now);
    (void)order.Expire(now, 5000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    codec::P3PassingOrder order;
    uint32_t now = 0;

    codec::LineAssembler frame = codec::P3FrameAssembler();
    for (char b : bytes) {
        if (frame.push(b) != codec::LineAssembler::Complete)
            continue;
        const codec::P3Decoded d = codec::DecodeP3Frame(frame.take());
        if (d.ok())
            ReadEverything(d.frame, order, now += 1000);
    }

    if (size < 1)
        return 0;
    // First byte: field lengths; the rest: record type and fields.
    const bool wide = data[0] & 1;
    const QByteArray payload = bytes.mid(1);
    const QByteArray wire = codec::EncodeP3Frame(payload, wide, data[0] & 2);
    const codec::P3Decoded d = codec::DecodeP3Frame(wire);
    if (payload.size() >= 2) {
        // What goes out must come back as it was.
        if (!d.ok() || d.frame.bytes.mid(codec::P3HeaderSize - 2, payload.size()) != payload)
            std::abort();
        ReadEverything(d.frame, order, now += 1000);
    }
    return 0;
}
