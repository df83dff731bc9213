#pragma once
// What a browser may send the web server, checked on the bytes as they
// arrive and before the HTTP server reads them: the request line, the
// header block and the body each have a size limit, so a client can make
// the station hold at most a few kilobytes for it. A request that goes over
// is answered with its status (414, 431, 413) and its connection closed.
// An upgrade to a WebSocket ends the checks: from then on the socket's own
// frame limits apply.

#include <QByteArray>
#include <QByteArrayView>

struct HttpLimits {
    int requestLine = 2048;
    int headers = 8192; // every header line together
    qint64 body = 1024; // this server only reads: a request has no body
};

class HttpRequestGuard {
public:
    enum class Verdict { Reading, Upgraded, LineTooLong, HeadersTooLarge, BodyTooLarge };

    explicit HttpRequestGuard(const HttpLimits &limits = {}) : limits(limits) {}

    // The next bytes of the connection; an error or an upgrade is final.
    Verdict Feed(QByteArrayView bytes);
    // Requests read to their end so far.
    int Completed() const { return completed; }
    // The status of an error verdict, and its reason phrase.
    static int Status(Verdict v);
    static QByteArray Reason(Verdict v);

private:
    enum class Part { RequestLine, Headers, Body };
    void HeadDone();

    HttpLimits limits;
    Verdict verdict = Verdict::Reading;
    Part part = Part::RequestLine;
    QByteArray head; // this request's line and headers, bounded by the limits
    int lineBytes = 0;
    int headerBytes = 0;
    qint64 bodyLeft = 0;
    int completed = 0;
};
