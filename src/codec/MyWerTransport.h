#pragma once
// How MyWer frames travel. On the serial line the frame bytes go as they
// are; over TCP each frame is "{" + the frame in Base64 + "}". Both receivers
// gather bytes until they hold something the frame parser takes.

#include "codec/MyWerFrame.h"

#include <QByteArray>
#include <QList>

namespace codec {

// The receive and frame buffers of the decoder protocol are 800 bytes.
constexpr int MyWerBufferSize = 800;

// The network search datagram: its 29 characters and a closing zero byte.
QByteArray MyWerSearchDatagram();

// "{" + Base64 (RFC 4648, "=" padded) + "}".
QByteArray MyWerTcpText(const QByteArray &frame);

// Decodes the Base64 characters of a received text. "{", "}" and every
// other byte outside the alphabet are skipped; "=" counts as a character.
// When the count is zero or not a multiple of 4 the text is garbled and
// nothing is decoded. Each group of four gives as many bytes as its
// characters before the first "=" allow, so frames padded one by one and
// sent back to back decode as they were sent.
QByteArray DecodeMyWerBase64(const QByteArray &text);

// A CR LF-ended candidate a receiver handed to the parser. Every candidate
// is decoder traffic, even one the parser did not take.
struct MyWerCandidate {
    QByteArray frame;
    std::optional<MyWerAnswer> answer; // set when the frame was taken
};

// The serial receiver, one byte at a time. A candidate ends at every CR LF;
// one the parser does not take stays buffered and grows, since the CR LF may
// have been payload.
class MyWerSerialFramer {
public:
    std::optional<MyWerCandidate> push(char byte);
    // The buffer is full: the caller purges the line and clears it.
    bool full() const { return buffer.size() >= MyWerBufferSize; }
    void clear() { buffer.clear(); }

private:
    QByteArray buffer;
};

// The TCP receiver: takes the received text as it comes, cuts it at "}"
// (or at 800 characters without one) and decodes each piece into the frame
// buffer. A "{" starts a new frame: whatever came before it, and whatever an
// earlier piece left that was no frame, is dropped, so one bad frame or a
// burst of line noise cannot spoil the frames after it.
class MyWerTextFramer {
public:
    QList<MyWerCandidate> push(const QByteArray &received);
    // Received text not cut into a piece yet: always below MyWerBufferSize.
    qsizetype held() const { return text.size(); }

private:
    void takePiece(const QByteArray &piece, QList<MyWerCandidate> &out);

    QByteArray text;
    QByteArray frame;
};

} // namespace codec
