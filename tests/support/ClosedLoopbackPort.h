#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port on which nothing listens for as long as this lives: the
// sockets hold the port on 127.0.0.1 and ::1 ("localhost" may mean either)
// without listening, so connections are refused and no other program can
// take it meanwhile.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort()
    {
        // The IPv4 port may be taken on ::1: then another one.
        for (int attempt = 0; attempt < 20 && port == 0; ++attempt)
            Hold();
    }
    ~ClosedLoopbackPort() { Release(); }
    ClosedLoopbackPort(const ClosedLoopbackPort &) = delete;
    ClosedLoopbackPort &operator=(const ClosedLoopbackPort &) = delete;

    int port = 0; // 0 when the port could not be held

private:
    void Hold()
    {
        Release();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        v4_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (v4_ < 0 || ::bind(v4_, reinterpret_cast<sockaddr *>(&a), len) != 0 ||
            ::getsockname(v4_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        sockaddr_in6 b{};
        b.sin6_family = AF_INET6;
        b.sin6_addr = in6addr_loopback;
        b.sin6_port = a.sin_port;
        v6_ = ::socket(AF_INET6, SOCK_STREAM, 0);
        // A host without IPv6 has no ::1 to hold.
        const bool heldV6 = v6_ >= 0 && ::bind(v6_, reinterpret_cast<sockaddr *>(&b), sizeof b) == 0;
        if (heldV6 || errno == EADDRNOTAVAIL || errno == EAFNOSUPPORT)
            port = ntohs(a.sin_port);
    }
    void Release()
    {
        for (int *fd : {&v4_, &v6_}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    int v4_ = -1;
    int v6_ = -1;
};
