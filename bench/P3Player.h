#pragma once
// A P3 decoder for the benchmarks: a loopback TCP server on a thread of its
// own, with plain blocking sockets so that it keeps its pace whatever the
// station's threads do. It answers the station's time, version, details and
// resend requests and plays passing records (encoded as the simulator
// encodes them), noting the moment each went out. Header only.

#include "codec/P3Records.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class P3Player {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr uint32_t DecoderId = 0x0BE4C4;
    static constexpr uint64_t ReferenceUs = 1700000000000000; // the decoder's clock at the time request
    static constexpr int Karts = 40;

    P3Player() : listener(Listen()), worker([this] { Run(); }) {}
    ~P3Player()
    {
        stop = true;
        ::shutdown(listener, SHUT_RDWR);
        worker.join();
        ::close(listener);
    }
    P3Player(const P3Player &) = delete;
    P3Player &operator=(const P3Player &) = delete;

    quint16 Port() const
    {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &size);
        return ntohs(a.sin_port);
    }

    // Plays `count` more passings, one every intervalUs (0: as fast as the
    // connection takes them); Sent() then grows by one moment a passing.
    void Play(int count, int intervalUs)
    {
        std::lock_guard lock(mutex);
        toPlay += count;
        pace = std::chrono::microseconds(intervalUs);
        nextAt = Clock::now();
    }
    std::vector<Clock::time_point> Sent()
    {
        std::lock_guard lock(mutex);
        return sent;
    }

private:
    static int Listen()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(s, 1);
        return s;
    }

    void Run()
    {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            return;
        // A decoder sends each record as it happens.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        codec::LineAssembler frame = codec::P3FrameAssembler();
        while (!stop) {
            pollfd p{client, POLLIN, 0};
            const timespec turn = UntilDue();
            if (::ppoll(&p, 1, &turn, nullptr) > 0) {
                char bytes[4096];
                const ssize_t n = ::recv(client, bytes, sizeof bytes, 0);
                if (n <= 0)
                    break;
                for (ssize_t i = 0; i < n; ++i)
                    if (frame.push(bytes[i]) == codec::LineAssembler::Complete)
                        if (const codec::P3Decoded request = codec::DecodeP3Frame(frame.take()); request.ok())
                            Send(client, Answer(request.frame.recordType));
            }
            PlayDue(client);
        }
        ::close(client);
    }

    // What a decoder answers to a request; nothing for other records.
    static QByteArray Answer(uint16_t recordType)
    {
        namespace Record = codec::P3Type;
        std::optional<codec::P3Payload> a;
        switch (recordType) {
        case Record::Time:
            a.emplace(Record::Time);
            a->add(0x01, ReferenceUs, 8);
            break;
        case Record::Version:
            a.emplace(Record::Version);
            a->add(0x01, DecoderId, 4).add(0x02, QByteArray("bench")).add(0x03, QByteArray("1.0"));
            break;
        case Record::Details:
            a.emplace(Record::Details);
            a->add(0x01, QByteArray("bench")).add(0x02, 1, 4).add(0x04, 1, 4);
            break;
        case Record::Resend:
            a.emplace(Record::Resend); // nothing kept: nothing was lost
            a->add(0x02, 0, 4);
            break;
        default:
            return {};
        }
        a->add(codec::P3DecoderIdField, DecoderId, 4);
        return codec::EncodeP3Frame(*a, true);
    }

    // Sleeps until the next passing is due; when none is, a new Play()
    // waits at most 5 ms to be seen.
    timespec UntilDue()
    {
        std::lock_guard lock(mutex);
        const auto wait = toPlay == 0 ? std::chrono::nanoseconds(5000000)
                                      : std::max(std::chrono::nanoseconds(0), nextAt - Clock::now());
        return timespec{0, long(std::min<int64_t>(wait.count(), 999999999))};
    }

    void PlayDue(int client)
    {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (toPlay == 0 || Clock::now() < nextAt)
                    return;
                --toPlay;
                nextAt += pace;
            }
            codec::P3Passing p;
            p.passingNo = ++number;
            p.transp = int32_t(number % Karts + 1);
            // 10 ms apart on the decoder's clock: 400 ms laps.
            p.timeUs = ReferenceUs + 1000000 + uint64_t(number) * 10000;
            p.strength = 120;
            p.hits = 30;
            const QByteArray wire = codec::EncodeP3Frame(codec::P3PassingRecord(p, DecoderId), true);
            const Clock::time_point at = Clock::now();
            Send(client, wire);
            std::lock_guard lock(mutex);
            sent.push_back(at);
        }
    }

    static void Send(int client, const QByteArray &wire)
    {
        for (qsizetype at = 0; at < wire.size();) {
            const ssize_t n = ::send(client, wire.constData() + at, size_t(wire.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += n;
        }
    }

    const int listener;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    int toPlay = 0;
    std::chrono::microseconds pace{0};
    Clock::time_point nextAt;
    std::vector<Clock::time_point> sent;
    uint32_t number = 0;
    std::thread worker; // last: it starts serving at once
};
