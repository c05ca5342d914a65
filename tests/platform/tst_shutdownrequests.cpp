#include "platform/PlatformShutdown.h"

#include <QtTest>

#include <cerrno>
#include <csignal>

// The requests to end the program from outside, as the signals deliver them.
class tst_ShutdownRequests : public QObject
{
    Q_OBJECT

private slots:
    void signalHandlerKeepsErrno();
};

// A signal interrupts the program anywhere, also between a failing call and
// the look at its errno, so the handler must leave errno as it found it,
// also when its own write fails.
void tst_ShutdownRequests::signalHandlerKeepsErrno()
{
    int requests = 0;
    const platform::ShutdownRequests shutdown([&] { ++requests; });
    // Until the event loop reads them the signals pile up, and once the
    // handler's socket is full its writes fail: far more signals than a
    // socket's buffer has bytes.
    int changed = 0;
    for (int i = 0; i < 250000; ++i) {
        errno = EDOM;
        ::raise(SIGTERM);
        if (errno != EDOM)
            ++changed;
    }
    QCOMPARE(changed, 0);
    QTRY_VERIFY(requests > 0);
}

QTEST_GUILESS_MAIN(tst_ShutdownRequests)
#include "tst_shutdownrequests.moc"
