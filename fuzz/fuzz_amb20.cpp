// Whatever an AMB20 decoder may send, through the line assembly and the
// fixed-width reader.

#include "codec/AMB20Record.h"
#include "codec/LineAssembler.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    codec::LineAssembler line('@', '\n');
    for (char b : bytes)
        if (line.push(b) == codec::LineAssembler::Complete)
            (void)codec::ParseAMB20Record(line.take());
    (void)codec::ParseAMB20Record(bytes);
    return 0;
}
