#pragma once
// "host[:port]" as operators type it for decoders, the database server and
// the lap feed: "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6
// address (two or more colons, so no port).

#include <QString>
#include <QStringView>

namespace codec {

enum class HostPortError { None, BadPort };

struct HostPort {
    QString host;      // trimmed; may be empty
    quint16 port = 0;  // the default port when the text gives none
    HostPortError error = HostPortError::None;
    QString portText;  // the port as written, for the message of a bad one
    bool ok() const { return error == HostPortError::None; }
};

// A port that is not a whole number from 1 to 65535 is BadPort; host and
// portText are set all the same, port keeps the default.
HostPort ParseHostPort(QStringView text, quint16 defaultPort);

} // namespace codec
