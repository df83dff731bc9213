#pragma once
// Assembles the lines of the line-oriented decoder families one byte at a
// time, the way the serial readers receive them.

#include <QByteArray>

namespace codec {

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
    LineAssembler(const QByteArray &startBytes, char endByte, int maxLength = 2000)
        : starts(startBytes), end(endByte), max(maxLength)
    {
        buffer.reserve(max);
    }

    Result push(char b)
    {
        if (starts.contains(b))
            buffer.clear();
        buffer.append(b);
        if (b == end)
            return Complete;
        if (buffer.size() >= max) {
            buffer.clear();
            return Overflow;
        }
        return Partial;
    }

    // The completed line, from its start byte (if any arrived) to its end byte.
    QByteArray take()
    {
        QByteArray line = buffer;
        buffer.clear();
        return line;
    }

private:
    QByteArray starts;
    char end;
    int max;
    QByteArray buffer;
};

} // namespace codec
