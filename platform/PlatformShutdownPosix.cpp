#include "platform/PlatformShutdown.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Written by the signal handler, read by the event loop; a socket pair is
// one of the few things a handler may safely touch.
int signalSockets[2] = { -1, -1 };

extern "C" void writeSignal(int signalNumber)
{
    // The signal may come between a failed call and the look at its errno;
    // a write into a full socket (the loop has not read the signals before)
    // would change it.
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    const ssize_t written = ::write(signalSockets[0], &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

void restoreDefaultActions()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

} // namespace

struct ShutdownRequests::Private
{
    std::unique_ptr<QSocketNotifier> notifier;
};

ShutdownRequests::ShutdownRequests(std::function<void()> requested)
    : m_private(new Private)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
    m_private->notifier.reset(new QSocketNotifier(signalSockets[1], QSocketNotifier::Read));
    QObject::connect(m_private->notifier.get(), &QSocketNotifier::activated, [requested] {
        char byte = 0;
        const ssize_t received = ::read(signalSockets[1], &byte, 1);
        static_cast<void>(received);
        restoreDefaultActions();
        requested();
    });

    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

ShutdownRequests::~ShutdownRequests()
{
    if (!m_private->notifier)
        return;
    restoreDefaultActions();
    m_private->notifier.reset();
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

} // namespace platform
