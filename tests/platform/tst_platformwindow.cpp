#include "platform/PlatformWindow.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/socket.h>

// The window system as the platform layer sees it: the periodic check for a
// host window on its own, without the notice of its destruction, while the
// X server's answers come at unlucky moments.
class tst_PlatformWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void answersEveryCheck();
    void noticesAHostDestroyedDuringACheck();
    void visibilityFollowsMappingAndCovering();
    void unknownWindowCountsAsSeen();
    void paintsBlackBeneath();
    void desktopPlaceOfAWindow();

private:
    XcbClient m_client;
};

namespace {

// While set, about every other read from an X connection in this process
// finds nothing, as if the data had come an instant after the read: the
// moment between two reads at which an answer can get stuck unread.
std::atomic<bool> lateData(false);

bool readComesTooEarly()
{
    // A fixed sequence, so that a failure can be repeated.
    static std::atomic<unsigned> state(12345);
    return ((state = state * 1103515245u + 12345u) >> 16) & 1;
}

} // namespace

// xcb reads everything the server sends through this function.
extern "C" ssize_t recvmsg(int fd, struct msghdr *message, int flags)
{
    using Recvmsg = ssize_t (*)(int, struct msghdr *, int);
    static const Recvmsg next = reinterpret_cast<Recvmsg>(dlsym(RTLD_NEXT, "recvmsg"));
    if (lateData && readComesTooEarly()) {
        errno = EAGAIN;
        return -1;
    }
    return next(fd, message, flags);
}

void tst_PlatformWindow::initTestCase()
{
    QVERIFY(m_client.isConnected());
}

void tst_PlatformWindow::cleanup()
{
    lateData = false;
    m_client.deleteProperty(m_client.root(), "_NET_SUPPORTING_WM_CHECK");
}

void tst_PlatformWindow::answersEveryCheck()
{
    const xcb_window_t window = m_client.createWindow(QRect(0, 0, 16, 12), 0);
    platform::HostWindow host(window);
    lateData = true;

    // Each answer asks again at once: one answer left unread ends the series.
    constexpr int checks = 300;
    int answers = 0;
    int present = 0;
    std::function<void(bool)> answer = [&](bool exists) {
        ++answers;
        present += exists ? 1 : 0;
        if (answers < checks)
            host.checkExists(answer);
    };
    host.checkExists(answer);
    QTRY_COMPARE_WITH_TIMEOUT(answers, checks, TimeLimit::scaled(20000));
    QCOMPARE(present, checks);
    m_client.destroyWindow(window);
}

void tst_PlatformWindow::noticesAHostDestroyedDuringACheck()
{
    lateData = true;
    for (int round = 0; round < 30; ++round) {
        const xcb_window_t window = m_client.createWindow(QRect(0, 0, 16, 12), 0);
        platform::HostWindow host(window);
        int answers = 0;
        bool gone = false;
        std::function<void(bool)> answer = [&](bool exists) {
            ++answers;
            gone = !exists;
            if (exists)
                host.checkExists(answer);
        };
        host.checkExists(answer);
        // The host goes while the first check may still be on its way: that
        // answer may tell either; the next one tells that it has gone.
        m_client.destroyWindow(window);
        QTRY_VERIFY_WITH_TIMEOUT(gone, TimeLimit::window());
        QVERIFY2(answers <= 2, qPrintable(QString::number(answers)));
    }
}

void tst_PlatformWindow::visibilityFollowsMappingAndCovering()
{
    const xcb_window_t window = m_client.createWindow(QRect(0, 0, 16, 12), 0);
    QVector<bool> reports;
    platform::WindowVisibility visibility(window, [&reports](bool seen) { reports += seen; });
    QVERIFY(visibility.seen());
    lateData = true;

    m_client.setMapped(window, false);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false }), TimeLimit::window());
    QVERIFY(!visibility.seen());
    m_client.setMapped(window, true);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false, true }), TimeLimit::window());

    // Wholly covered by a window of its size or larger; a smaller one
    // leaves part of it to be seen.
    const xcb_window_t partly = m_client.createWindow(QRect(0, 0, 8, 12), 0);
    const xcb_window_t wholly = m_client.createWindow(QRect(0, 0, 32, 32), 0);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false, true, false }), TimeLimit::window());
    m_client.destroyWindow(wholly);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false, true, false, true }), TimeLimit::window());
    QVERIFY(visibility.seen());
    m_client.destroyWindow(partly);
    m_client.destroyWindow(window);
}

void tst_PlatformWindow::unknownWindowCountsAsSeen()
{
    const xcb_pixmap_t notAWindow = m_client.createPixmap();
    int reports = 0;
    platform::WindowVisibility visibility(notAWindow, [&reports](bool) { ++reports; });
    QVERIFY(visibility.seen());
    QCOMPARE(reports, 0);
}
// The server paints the window black itself: at once where it is shown,
// and again wherever it is exposed, though its client draws nothing.
void tst_PlatformWindow::paintsBlackBeneath()
{
    const QRgb colour = 0xff00ff;
    const xcb_window_t window = m_client.createWindow(QRect(0, 0, 32, 24), colour);
    QVERIFY(showsColour(m_client.grab(window), colour));
    QVERIFY(platform::paintBlackBeneath(window));
    m_client.sync();
    QImage black(32, 24, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(m_client.grab(window), black);

    // Exposed again from under a window of the same colour.
    const xcb_window_t cover = m_client.createWindow(QRect(0, 0, 32, 24), colour);
    m_client.destroyWindow(cover);
    m_client.sync();
    QCOMPARE(m_client.grab(window), black);
    m_client.destroyWindow(window);

    QVERIFY(!platform::paintBlackBeneath(window));
}

namespace {

QRect rectOf(const platform::WindowRect &rect)
{
    return QRect(rect.x, rect.y, rect.width, rect.height);
}

} // namespace

// Where a window lies on the desktop; a server that does not tell its
// monitors apart (no Xinerama here) is one monitor. The monitors of a
// desktop of two are told to the adapter (tst_screenshare).
void tst_PlatformWindow::desktopPlaceOfAWindow()
{
    const xcb_window_t window = m_client.createWindow(QRect(30, 20, 120, 80), 0x000000);
    platform::DesktopPlace place;
    QVERIFY(platform::desktopPlace(platform::NativeWindow(window), &place));
    QCOMPARE(rectOf(place.window), QRect(30, 20, 120, 80));
    QCOMPARE(place.monitors.size(), std::size_t(1));
    QCOMPARE(rectOf(place.monitors.front()), QRect(QPoint(0, 0), m_client.rootSize()));

    m_client.destroyWindow(window);
    QVERIFY(!platform::desktopPlace(platform::NativeWindow(window), &place));
    QVERIFY(!platform::desktopPlace(platform::NativeWindow(0), &place));
}

QTEST_GUILESS_MAIN(tst_PlatformWindow)
#include "tst_platformwindow.moc"
