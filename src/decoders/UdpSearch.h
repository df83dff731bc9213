#pragma once
// The network search for decoders: requests sent by UDP (to the broadcast
// address on a track's network), and every datagram that comes back for a
// while. It lives in the reader's thread, which serves it on every turn of
// its loop.

#include <QHostAddress>
#include <QList>
#include <QUdpSocket>

#include <optional>

// Where search requests go and the local port their answers come back to
// (0: any free port; decoders answer the sender's port).
struct SearchTarget {
    QHostAddress address{QHostAddress::Broadcast};
    quint16 port = 0;
    quint16 localPort = 0;
};

class UdpSearch {
public:
    // Decoders answer within a second; slow links get three.
    static constexpr uint32_t SearchMs = 3000;

    // Binds the answer port and sends the requests, in order; an empty text
    // when the search runs, else why it does not.
    QString Begin(const SearchTarget &target, const QList<QByteArray> &requests, uint32_t nowMs);
    bool Running() const { return running; }
    // Takes the answers that came. Once SearchMs have passed since Begin the
    // search is over: the socket closes and every answer is returned, in
    // the order they came.
    std::optional<QList<QByteArray>> Serve(uint32_t nowMs);

private:
    QUdpSocket socket;
    QList<QByteArray> answers;
    uint32_t startMs = 0;
    bool running = false;
};
