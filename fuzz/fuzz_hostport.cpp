// Whatever an operator types as an address: the parser takes it, and a port
// it accepts is the one written.

#include "codec/HostPort.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const codec::HostPort parsed = codec::ParseHostPort(text, 4140);
    if (parsed.host.size() > text.size() || parsed.portText.size() > text.size())
        std::abort();
    if (parsed.ok() && !parsed.portText.isEmpty() && parsed.port != parsed.portText.toUInt())
        std::abort();
    if (!parsed.ok() && parsed.port != 4140)
        std::abort();
    return 0;
}
