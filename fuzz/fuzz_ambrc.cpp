// Whatever an AMBrc decoder may send: records of any shape through the line
// assembly, the checksum and the field readers; and any text as a command.

#include "codec/AMBrcRecord.h"
#include "codec/Crc16.h"
#include "codec/LineAssembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    codec::LineAssembler line('\x01', '\n');
    for (char b : bytes) {
        if (line.push(b) != codec::LineAssembler::Complete)
            continue;
        const codec::AMBrcRecord r = codec::ParseAMBrcRecord(line.take());
        (void)codec::ReadAMBrcAnswer(r);
        (void)codec::ReadAMBrcPassing(r);
        (void)codec::ReadAMBrcNoise(r);
    }
    (void)codec::AMBrcFieldValue(bytes);

    // Any body that the decoder closes with its own checksum is accepted.
    QByteArray body = bytes;
    body.replace('\r', ' ').replace('\n', ' ');
    body += '\t';
    const QByteArray record =
        '\x01' + body + 'x' + QByteArray::number(codec::Crc16Text(body.constData()), 16).toUpper() + "\r\n";
    if (codec::ParseAMBrcRecord(record).status != codec::AMBrcRecord::Valid)
        std::abort();

    if (size > 0) {
        const auto frame = codec::BuildAMBrcCommand(data[0], bytes.mid(1));
        if (frame && (frame->size() > codec::AMBrcMaxCommandBody + 8 || !frame->endsWith("\r\n")))
            std::abort();
    }
    return 0;
}
