#include "app/QtSignalHandler.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
// Written by the signal handler, read by the event loop; a socket pair is
// one of the few things a handler may safely touch.
int signalSockets[2] = { -1, -1 };

extern "C" void writeSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    const ssize_t written = ::write(signalSockets[0], &byte, 1);
    Q_UNUSED(written)
}
#endif

} // namespace

QtSignalHandler::QtSignalHandler(QObject *parent)
    : QObject(parent)
    , m_notifier(nullptr)
{
    setObjectName(QStringLiteral("QtSignalHandler"));
#ifndef Q_OS_WIN
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QtSignalHandler::quitOnSignal);

    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
#endif
}

QtSignalHandler::~QtSignalHandler()
{
#ifndef Q_OS_WIN
    if (!m_notifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
#endif
}

void QtSignalHandler::quitOnSignal()
{
#ifndef Q_OS_WIN
    char byte = 0;
    const ssize_t received = ::read(signalSockets[1], &byte, 1);
    Q_UNUSED(received)
    // A second signal while the loop winds down falls back to the default
    // action, so a hung teardown can still be ended from outside.
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
#endif
    QCoreApplication::quit();
}
