/*
 * Puts the platform layer's X connection next to an independent client of the same server, so that
 * what one side does reaches the other only through the server. The client makes, resizes and
 * destroys the windows; the tests ask about them through connections of their own, or through the
 * shared one. Requests on two connections have no order between them, so a step on one side must
 * have reached the server before the other side counts on it.
 */
#include "platform/X11Connection.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <cstdlib>

// The platform layer's own connection to the X server, asked about windows
// of another client: the test's.
class tst_X11Connection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void knowsTheRootWindows();
    void failedRequestIsAnAnswer();
    void internsAtomsOnlyIfAsked();
    void readsWhatTheServerSends();
    void sharedConnectionAnswers();

private:
    XcbClient m_client;
};

void tst_X11Connection::initTestCase()
{
    // If this fails, Qt Test skips the test functions, none of which checks the client again.
    QVERIFY(m_client.isConnected());
}

void tst_X11Connection::knowsTheRootWindows()
{
    const platform::X11Connection x11;
    QVERIFY(x11.isConnected());
    QCOMPARE(x11.defaultRoot(), m_client.root());
    QVERIFY(x11.isRootWindow(m_client.root()));
    const xcb_window_t window = m_client.createWindow(QRect(0, 0, 16, 12), 0);
    QVERIFY(!x11.isRootWindow(window));
    m_client.destroyWindow(window);
}

void tst_X11Connection::failedRequestIsAnAnswer()
{
    const platform::X11Connection x11;
    const xcb_window_t window = m_client.createWindow(QRect(0, 0, 16, 12), 0);
    const uint32_t black[] = { 0 };
    QVERIFY(!x11.requestFailed(
        xcb_change_window_attributes_checked(x11.connection(), window, XCB_CW_BACK_PIXEL, black)));
    m_client.destroyWindow(window);
    // Without this the other connection's request could overtake the destruction and still find
    // the window.
    m_client.sync();
    QVERIFY(x11.requestFailed(
        xcb_change_window_attributes_checked(x11.connection(), window, XCB_CW_BACK_PIXEL, black)));
    // The error was the request's answer, not the end of the connection.
    QVERIFY(x11.isConnected());
    // Nor is an id wider than X11's taken for a window.
    QCOMPARE(platform::X11Connection::windowOf(platform::NativeWindow(window)), window);
    QCOMPARE(platform::X11Connection::windowOf(platform::NativeWindow(1) << 40), xcb_window_t(XCB_WINDOW_NONE));
}

void tst_X11Connection::internsAtomsOnlyIfAsked()
{
    const platform::X11Connection x11;
    // A name no client has used on this server before.
    const QByteArray name = "KELVANE_TEST_" + QByteArray::number(QCoreApplication::applicationPid()) + "_"
        + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // An atom outlives the client that made it, so a fixed name could be found here on a second
    // run. This look must also come before the call with false, which makes the atom.
    QCOMPARE(x11.internAtom(name, true), xcb_atom_t(XCB_ATOM_NONE));
    const xcb_atom_t made = x11.internAtom(name, false);
    QVERIFY(made != XCB_ATOM_NONE);
    QCOMPARE(x11.internAtom(name, true), made);
    // Another client knows it by the same number.
    const platform::X11Connection other;
    QCOMPARE(other.internAtom(name, true), made);
}

void tst_X11Connection::readsWhatTheServerSends()
{
    platform::X11Connection x11;
    const xcb_window_t window = m_client.createWindow(QRect(0, 0, 16, 12), 0);
    const uint32_t mask[] = { XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    // Each client has its own event mask on a window, so this one hears of a window it did not
    // make. Waiting for the outcome puts the mask in force before the first resize.
    QVERIFY(!x11.requestFailed(
        xcb_change_window_attributes_checked(x11.connection(), window, XCB_CW_EVENT_MASK, mask)));
    QVector<QSize> sizes;
    x11.whenReadable([&] {
        // One read can bring several events into xcb's queue, and the socket does not turn
        // readable again for those left there, so the queue is emptied each time.
        while (xcb_generic_event_t *event = xcb_poll_for_event(x11.connection())) {
            // The top bit marks an event sent by another client: 0x96 and 0x16 are both a
            // ConfigureNotify, 22.
            if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                const auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
                sizes += QSize(configure->width, configure->height);
            }
            // xcb hands over ownership of every event, also of the kinds passed over here.
            std::free(event);
        }
    });
    m_client.resizeWindow(window, QSize(24, 18));
    // The wait runs the event loop, which the callback needs. The whole list is compared, so a
    // size reported twice would show.
    QTRY_COMPARE_WITH_TIMEOUT(sizes, QVector<QSize>({ QSize(24, 18) }), TimeLimit::window());
    m_client.resizeWindow(window, QSize(8, 6));
    QTRY_COMPARE_WITH_TIMEOUT(sizes, QVector<QSize>({ QSize(24, 18), QSize(8, 6) }), TimeLimit::window());
    m_client.destroyWindow(window);
}

// Single requests of the platform layer go through it.
void tst_X11Connection::sharedConnectionAnswers()
{
    platform::X11Connection &shared = platform::X11Connection::shared();
    QVERIFY(shared.isConnected());
    QCOMPARE(shared.defaultRoot(), m_client.root());
    // The addresses are compared: a second call must give the same object, not another connection
    // to the same server.
    QCOMPARE(&platform::X11Connection::shared(), &shared);
    QCOMPARE(platform::desktopWindow(), platform::NativeWindow(m_client.root()));
}

QTEST_GUILESS_MAIN(tst_X11Connection)
#include "tst_x11connection.moc"
