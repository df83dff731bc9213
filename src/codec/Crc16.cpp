#include "codec/Crc16.h"

namespace codec {

CrcTable BuildCrcTable()
{
    CrcTable table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t a = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            a = (a & 0x8000) ? static_cast<uint16_t>((a << 1) ^ 0x1021) : static_cast<uint16_t>(a << 1);
        table.byte[i] = a;
    }
    // Two steps from c = h:l through bytes b0, b1 give
    //   byte[(byte[h] >> 8) ^ l] ^ ((byte[h] & 0xFF) ^ b0) << 8 ^ b1,
    // and since the table is linear (byte[x ^ y] == byte[x] ^ byte[y]) that
    // is pair[h] ^ byte[l] ^ b0:b1: two lookups side by side instead of one
    // waiting for the other.
    for (unsigned h = 0; h < 256; ++h)
        table.pair[h] = static_cast<uint16_t>(table.byte[table.byte[h] >> 8] ^ ((table.byte[h] & 0xFF) << 8));
    return table;
}

const CrcTable &SharedCrcTable()
{
    static const CrcTable table = BuildCrcTable();
    return table;
}

static inline uint16_t step(uint16_t c, uint16_t value, const CrcTable &table)
{
    return static_cast<uint16_t>(table.byte[c >> 8] ^ static_cast<uint16_t>(c << 8) ^ value);
}

uint16_t Crc16(std::span<const uint8_t> bytes, const CrcTable &table, uint16_t start)
{
    uint16_t c = start;
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        c = static_cast<uint16_t>(table.pair[c >> 8] ^ table.byte[c & 0xFF] ^ (bytes[i] << 8 | bytes[i + 1]));
    if (i < bytes.size())
        c = step(c, bytes[i], table);
    return c;
}

uint16_t Crc16(const QByteArray &bytes, const CrcTable &table)
{
    return Crc16(std::span(reinterpret_cast<const uint8_t *>(bytes.constData()),
                           static_cast<size_t>(bytes.size())),
                 table);
}

uint16_t Crc16Text(const char *text, const CrcTable &table)
{
    uint16_t c = 0xFFFF;
    for (const char *p = text; *p; ++p)
        c = step(c, static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(*p))), table);
    return c;
}

} // namespace codec
