#pragma once
// A feed reader on loopback with a thread of its own and a plain blocking
// socket: it keeps reading whatever the station's thread is doing, the way a
// scoreboard does, and notes each message (up to its ETX) with the moment it
// arrived. Header only, so benchmarks use it too.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackReader {
public:
    struct Message {
        QByteArray bytes; // without the ETX
        std::chrono::steady_clock::time_point arrived;
    };

    explicit LoopbackReader(quint16 port) : fd(Connect(port)), worker([this] { Read(); }) {}
    ~LoopbackReader()
    {
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        worker.join();
        if (fd >= 0)
            ::close(fd);
    }
    LoopbackReader(const LoopbackReader &) = delete;
    LoopbackReader &operator=(const LoopbackReader &) = delete;

    // A blocking socket connected to the port on loopback, -1 when refused;
    // receiveBuffer > 0 keeps the kernel's receive buffer that small.
    static int Connect(quint16 port, int receiveBuffer = 0)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }

    bool Connected() const { return fd >= 0; }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return messages.size();
    }
    std::vector<Message> Messages()
    {
        std::lock_guard lock(mutex);
        return messages;
    }

private:
    void Read()
    {
        QByteArray pending;
        char chunk[65536];
        ssize_t n;
        while (fd >= 0 && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
            const auto now = std::chrono::steady_clock::now();
            pending.append(chunk, n);
            qsizetype end;
            while ((end = pending.indexOf('\x03')) >= 0) {
                std::lock_guard lock(mutex);
                messages.push_back({pending.left(end), now});
                pending.remove(0, end + 1);
            }
        }
    }

    const int fd;
    std::mutex mutex;
    std::vector<Message> messages;
    std::thread worker; // last: it starts reading at once
};
