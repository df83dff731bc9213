#pragma once
// Assembles the lines of the line-oriented decoder families one byte at a
// time, the way the serial readers receive them.

#include <QByteArray>

#include <array>
#include <string>

namespace codec {

// Every byte a decoder sends passes through push: it stays inline and
// allocates nothing while a line grows.
class LineAssembler {
public:
    enum Result { Partial, Complete, Overflow };

    // A start byte restarts the line wherever it appears (whatever came before
    // is dropped); endByte completes it; a line that reaches maxLength without
    // its end is abandoned.
    LineAssembler(char startByte, char endByte, int maxLength = 2000)
        : LineAssembler(QByteArray(1, startByte), endByte, maxLength)
    {
    }
    LineAssembler(const QByteArray &startBytes, char endByte, int maxLength = 2000) : end(endByte), max(maxLength)
    {
        for (char b : startBytes)
            starts[static_cast<uint8_t>(b)] = true;
        buffer.reserve(size_t(max));
    }

    Result push(char b)
    {
        if (starts[static_cast<uint8_t>(b)])
            buffer.clear();
        buffer.push_back(b);
        if (b == end)
            return Complete;
        if (buffer.size() >= size_t(max)) {
            buffer.clear();
            return Overflow;
        }
        return Partial;
    }

    // The completed line, from its start byte (if any arrived) to its end byte.
    QByteArray take()
    {
        QByteArray line(buffer.data(), qsizetype(buffer.size()));
        buffer.clear();
        return line;
    }

private:
    std::array<bool, 256> starts{};
    char end;
    int max;
    std::string buffer;
};

} // namespace codec
