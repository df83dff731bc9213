#pragma once
// The DeHaardt XTra decoder's text lines, CR LF ended. Two kinds matter: the
// passing line ("/S<transponder>:...\LAP<n>,<n>,<time>,<n>,<hits>,<strength>")
// and the answer to the host's time request (it contains "HOST TIME"). The
// decoder ends a line with two trailer characters of its own: the one before
// the CR belongs to the line, the one before that to its passing part, and
// neither is read.
// Host to decoder: "#0:2" + command + CR LF.

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace codec {

// The command line is built in a 200-byte buffer with its terminator.
constexpr int XTraMaxCommand = 193;

struct XTraPassing {
    int32_t transponder = 0;
    int32_t time = 0; // decoder milliseconds
    int32_t hits = 0;
    int32_t strength = 0;
};

struct XTraLine {
    enum Kind { Other, Passing, HostTime };
    Kind kind = Other;
    XTraPassing passing; // Passing only
};

// A line as received, through LF; nothing without the CR before the LF. A
// line with "/S" is a passing line even when it also holds "HOST TIME"; one
// without "\LAP" after its "/S" has no numbers to read and is Other. Numbers
// missing after "\LAP" read 0.
std::optional<XTraLine> ParseXTraLine(const QByteArray &line);

// The command line, or nothing when the command is too long.
std::optional<QByteArray> BuildXTraCommand(const QByteArray &command);

} // namespace codec
