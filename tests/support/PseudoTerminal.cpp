/*
 * Opens the master and the slave of a pseudo-terminal and moves bytes over the master. When the
 * master cannot be set up, the constructor leaves it at -1, which isOpen reports. The station gets
 * at the slave through its path, which comNumber turns into a number.
 */
#include "support/PseudoTerminal.h"

#include "decoders/ComPorts.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0)
            ::close(master);
        master = -1;
        return;
    }
    path = QString::fromLocal8Bit(::ptsname(master));
    // On Linux a master whose slave nobody holds open fails to read, so this descriptor bridges
    // the time before and between the station's opens.
    slaveKeeper = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    // Raw on both ends: no echo, no CR/LF translation.
    termios t{};
    if (::tcgetattr(slaveKeeper, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slaveKeeper, TCSANOW, &t);
    }
}

PseudoTerminal::~PseudoTerminal()
{
    if (slaveKeeper >= 0)
        ::close(slaveKeeper);
    if (master >= 0)
        ::close(master);
}

int PseudoTerminal::comNumber() const { return ComNumberForDevice(path); }

void PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered; done marks where the next one goes on.
        const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

QByteArray PseudoTerminal::read(int timeoutMs)
{
    QByteArray out;
    pollfd p{master, POLLIN, 0};
    int wait = timeoutMs;
    while (::poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
        char buf[512];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
        wait = 50; // collect what follows at once, then return
    }
    return out;
}
