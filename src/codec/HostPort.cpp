/*
 * Splits an operator's text into host and port, then checks the port as a number.
 */
#include "codec/HostPort.h"

namespace codec {

HostPort ParseHostPort(QStringView text, quint16 defaultPort)
{
    const QStringView whole = text.trimmed();
    QStringView host = whole;
    QStringView port;
    // Brackets are tried before counting colons, because the address inside has its own:
    // "[::1]:5400" gives host "::1" and port "5400".
    if (whole.startsWith(u'[') && whole.contains(u']')) {
        const qsizetype close = whole.indexOf(u']');
        host = whole.mid(1, close - 1);
        if (whole.mid(close + 1).startsWith(u':'))
            port = whole.mid(close + 2);
    } else if (whole.count(u':') == 1) {
        const qsizetype colon = whole.indexOf(u':');
        host = whole.left(colon);
        port = whole.mid(colon + 1);
    }
    HostPort out{host.trimmed().toString(), defaultPort, HostPortError::None, port.trimmed().toString()};
    // No port, or nothing after the colon as in "host:", keeps the default and is no error.
    if (out.portText.isEmpty())
        return out;
    bool ok = false;
    const uint number = out.portText.toUInt(&ok);
    if (!ok || number == 0 || number > 65535)
        out.error = HostPortError::BadPort;
    else
        out.port = quint16(number);
    return out;
}

} // namespace codec
