/*
 * Carries SIGTERM and SIGINT from the signal handler into the Qt event loop: the handler writes a
 * byte to one end of a socket pair, and the notifier on the other end emits terminationRequested.
 */
#include "app/TermSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A signal handler may only write to a descriptor; the notifier turns that
// into an event on the user-interface thread.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &b, 1);
}
} // namespace

TermSignals::TermSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char b;
        // Takes the byte out; while it stayed unread, the notifier would keep firing.
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], &b, 1);
        emit terminationRequested();
    });
    // The handlers go in last, when the descriptor they write to exists.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

TermSignals::~TermSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}
