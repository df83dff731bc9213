// Whatever a MyWer decoder or the network may send: the parser, the Base64
// text form and both receivers must take it without crashing or growing
// without bound.

#include "codec/MyWerFrame.h"
#include "codec/MyWerTransport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto answer = codec::ParseMyWerFrame(bytes))
        if (const auto *p = std::get_if<codec::MyWerPassing>(&answer->content))
            (void)codec::MyWerDayMilliseconds(p->stamp, 20);

    // The text form decodes to at most three bytes per four characters.
    if (codec::DecodeMyWerBase64(bytes).size() > bytes.size() / 4 * 3 + 3)
        std::abort();

    codec::MyWerSerialFramer serial;
    for (char b : bytes) {
        if (serial.full())
            serial.clear();
        (void)serial.push(b);
    }

    // The same bytes as TCP text, in reads of varying size.
    codec::MyWerTextFramer text;
    for (qsizetype at = 0, step = 1; at < bytes.size(); at += step, step = step % 97 + 7) {
        for (const codec::MyWerCandidate &c : text.push(bytes.mid(at, step)))
            if (c.frame.size() >= codec::MyWerBufferSize)
                std::abort();
        if (text.held() >= codec::MyWerBufferSize)
            std::abort();
    }
    return 0;
}
