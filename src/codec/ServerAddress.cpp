#include "codec/ServerAddress.h"

#include "codec/HostPort.h"

ServerAddress ParseServerAddress(const QString &text)
{
    ServerAddress out;
    const codec::HostPort where = codec::ParseHostPort(text, 0);
    out.port = where.port;
    const QString &rest = where.host;

    // Only the groups before the last "." are counted; any group that is not
    // a plain non-negative number rules out an address.
    int groups = 0;
    QString tail = rest;
    for (int dot = tail.indexOf(QLatin1Char('.')); dot >= 0; dot = tail.indexOf(QLatin1Char('.'))) {
        const QString part = tail.left(dot);
        tail.remove(0, dot + 1);
        bool ok = false;
        const int n = part.toInt(&ok);
        const bool plain = ok && n >= 0 && !part.startsWith(QLatin1Char('+')) && part == part.trimmed();
        groups = plain ? groups + 1 : 101;
    }

    if (groups == 3)
        out.address = rest;
    else
        out.host = rest;
    return out;
}
