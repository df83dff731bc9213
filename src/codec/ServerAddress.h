#pragma once
// "host[:port]" or "a.b.c.d[:port]" of the addrServer setting.

#include <QString>

struct ServerAddress {
    QString host;    // set when the text is a host name
    QString address; // set when the text is a numeric address
    int port = 0;    // 0 when none was given or it is no port number
};

// A text with exactly three dot-separated decimal groups before its last "."
// is a numeric address; anything else is a host name.
ServerAddress ParseServerAddress(const QString &text);
