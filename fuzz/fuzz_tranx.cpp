// Whatever a TranX decoder may send, through the line assembly and the
// hexadecimal field reader; and any text as a command.

#include "codec/LineAssembler.h"
#include "codec/TranXLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    codec::LineAssembler line(QByteArray("$#"), '\n');
    for (char b : bytes) {
        if (line.push(b) != codec::LineAssembler::Complete)
            continue;
        if (const auto l = codec::ParseTranXLine(line.take()); l && l->kind != '$' && l->kind != '#')
            std::abort();
    }
    if (const auto command = codec::BuildTranXCommand(bytes); command && command->size() > codec::TranXMaxCommand + 2)
        std::abort();
    return 0;
}
