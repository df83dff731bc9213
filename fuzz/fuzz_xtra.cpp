// Whatever an XTra decoder may send: lines of any shape, and the passings
// they carry through the repeat filter, whose table must grow only with new
// transponders.

#include "codec/LineAssembler.h"
#include "codec/XTraLine.h"
#include "codec/XTraRepeatFilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    codec::LineAssembler line(QByteArray("$#"), '\n');
    codec::XTraRepeatFilter filter;
    std::set<int32_t> transponders;
    for (char b : bytes) {
        if (line.push(b) != codec::LineAssembler::Complete)
            continue;
        const auto l = codec::ParseXTraLine(line.take());
        if (!l || l->kind != codec::XTraLine::Passing)
            continue;
        filter.Accept(l->passing.transponder, l->passing.time);
        // Transponder 0 (one the line did not name) grows a full table too.
        transponders.insert(l->passing.transponder);
        const size_t bound = (transponders.size() + 99) / 100 * 100;
        if (size_t(filter.Capacity()) > bound)
            std::abort();
    }
    (void)codec::ParseXTraLine(bytes);
    (void)codec::BuildXTraCommand(bytes);
    return 0;
}
