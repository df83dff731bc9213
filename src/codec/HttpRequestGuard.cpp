#include "codec/HttpRequestGuard.h"

#include <QList>

namespace {

// The value of a header in the head, or null when it is not there.
QByteArray HeaderValue(const QByteArray &head, QByteArrayView name)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

HttpRequestGuard::Verdict HttpRequestGuard::Feed(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (verdict == Verdict::Reading && i < bytes.size()) {
        if (part == Part::Body) {
            const qint64 take = std::min<qint64>(bodyLeft, bytes.size() - i);
            bodyLeft -= take;
            i += take;
            if (bodyLeft == 0) {
                ++completed;
                part = Part::RequestLine;
            }
            continue;
        }
        const char c = bytes[i++];
        if (part == Part::RequestLine) {
            if (c == '\n' && lineBytes == 0)
                continue; // blank lines before a request are allowed
            if (c == '\n') {
                part = Part::Headers;
                head += c;
                continue;
            }
            if (c != '\r' && ++lineBytes > limits.requestLine) {
                verdict = Verdict::LineTooLong;
                break;
            }
            if (c != '\r')
                head += c;
            continue;
        }
        if (++headerBytes > limits.headers) {
            verdict = Verdict::HeadersTooLarge;
            break;
        }
        if (c == '\r')
            continue;
        if (c == '\n' && head.endsWith('\n')) {
            HeadDone();
            continue;
        }
        head += c;
    }
    return verdict;
}

void HttpRequestGuard::HeadDone()
{
    const QByteArray length = HeaderValue(head, "content-length");
    const bool chunked = !HeaderValue(head, "transfer-encoding").isNull();
    const bool upgrade = !HeaderValue(head, "upgrade").isNull();
    head.clear();
    lineBytes = 0;
    headerBytes = 0;
    part = Part::RequestLine;
    bool ok = true;
    const qint64 body = length.isNull() ? 0 : length.toLongLong(&ok);
    if (chunked || !ok || body < 0 || body > limits.body) {
        verdict = Verdict::BodyTooLarge;
        return;
    }
    if (upgrade) {
        verdict = Verdict::Upgraded;
        ++completed;
        return;
    }
    if (body > 0) {
        part = Part::Body;
        bodyLeft = body;
        return;
    }
    ++completed;
}

int HttpRequestGuard::Status(Verdict v)
{
    switch (v) {
    case Verdict::LineTooLong: return 414;
    case Verdict::HeadersTooLarge: return 431;
    case Verdict::BodyTooLarge: return 413;
    default: return 0;
    }
}

QByteArray HttpRequestGuard::Reason(Verdict v)
{
    switch (v) {
    case Verdict::LineTooLong: return "URI Too Long";
    case Verdict::HeadersTooLarge: return "Request Header Fields Too Large";
    case Verdict::BodyTooLarge: return "Payload Too Large";
    default: return {};
    }
}
