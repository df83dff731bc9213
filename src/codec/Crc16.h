#pragma once
// The decoders' 16-bit CRC. The byte is mixed in after the table lookup, not
// before it, so this is not CRC-16/CCITT-FALSE even though it shares the
// polynomial: "abc" gives 0xD278, nothing gives 0xFFFF.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <span>

namespace codec {

// byte[i] is i*256 shifted eight times through polynomial 0x1021; pair
// takes two bytes a step (Crc16.cpp).
struct CrcTable {
    std::array<uint16_t, 256> byte;
    std::array<uint16_t, 256> pair;
};

CrcTable BuildCrcTable();
const CrcTable &SharedCrcTable();

// Over bytes taken as unsigned values; `start` carries on the CRC of the
// bytes before these.
uint16_t Crc16(std::span<const uint8_t> bytes, const CrcTable &table = SharedCrcTable(), uint16_t start = 0xFFFF);
uint16_t Crc16(const QByteArray &bytes, const CrcTable &table = SharedCrcTable());

// Over a zero-terminated text: each character is a signed 8-bit value widened
// to 16 bits, so a character from 0x80 up also flips the upper byte of the sum.
uint16_t Crc16Text(const char *text, const CrcTable &table = SharedCrcTable());

} // namespace codec
