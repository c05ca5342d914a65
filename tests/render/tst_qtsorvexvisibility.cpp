#include "tests/support/RecordingSorvex.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XcbClient.h"

#include <memory>

// The rain view spends nothing while it cannot be seen: hidden or minimised,
// it draws no frames and its animation timer stands still; seen again, it
// animates as before. Nor does it draw a frame before its window is on the
// screen. Under a real window manager, which minimises windows.
class tst_QtSorvexVisibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void framesOnlyOnceOnScreen();
    void hiddenViewIsIdle();
    void minimisedViewIsIdle();
    void coveredViewIsIdle();
    void showingAgainRunsOneTimer();

private:
    // Frames drawn and timer ticks over a while.
    struct Activity {
        int frames;
        int ticks;
    };
    static Activity watch(const RecordingSorvex &view);
    static bool showAndAnimate(RecordingSorvex &view);

    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<WindowManager> m_windowManager;
};

namespace {

// Sixteen ticks of the 25 ms timer.
const int idleWatchMs = 400;

} // namespace

void tst_QtSorvexVisibility::initTestCase()
{
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
    m_windowManager.reset(new WindowManager);
    QVERIFY(m_windowManager->start(*m_client));
}

void tst_QtSorvexVisibility::cleanupTestCase()
{
    m_windowManager.reset();
}

tst_QtSorvexVisibility::Activity tst_QtSorvexVisibility::watch(const RecordingSorvex &view)
{
    const int frames = view.frames.size();
    const int ticks = view.ticks;
    QTest::qWait(idleWatchMs);
    return Activity { view.frames.size() - frames, view.ticks - ticks };
}

bool tst_QtSorvexVisibility::showAndAnimate(RecordingSorvex &view)
{
    const int frames = view.frames.size();
    view.showNormal();
    return QTest::qWaitForWindowExposed(&view)
        && QTest::qWaitFor([&] { return view.frames.size() >= frames + 2; }, TimeLimit::frame());
}

void tst_QtSorvexVisibility::framesOnlyOnceOnScreen()
{
    RecordingSorvex view;
    view.resize(64, 36);
    QVERIFY(showAndAnimate(view));
    // The toolkit paints on the first resize already, before the window is
    // mapped: that frame would be drawn for nobody.
    for (const RecordingSorvex::Frame &frame : qAsConst(view.frames))
        QVERIFY(frame.exposed);
}

void tst_QtSorvexVisibility::hiddenViewIsIdle()
{
    RecordingSorvex view;
    view.resize(64, 36);
    QVERIFY(showAndAnimate(view));

    view.hide();
    const Activity hidden = watch(view);
    QCOMPARE(hidden.frames, 0);
    QCOMPARE(hidden.ticks, 0);
    QVERIFY(showAndAnimate(view));
}

void tst_QtSorvexVisibility::minimisedViewIsIdle()
{
    RecordingSorvex view;
    view.resize(64, 36);
    QVERIFY(showAndAnimate(view));

    view.showMinimized();
    // The window manager takes the window off the screen.
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->isViewable(xcb_window_t(view.winId())), TimeLimit::window());
    QTRY_VERIFY_WITH_TIMEOUT(!view.windowHandle()->isExposed(), TimeLimit::window());
    QVERIFY(view.isMinimized());
    // Resized meanwhile, it draws the new size only once it is seen again.
    view.resize(80, 45);
    const Activity minimised = watch(view);
    QCOMPARE(minimised.frames, 0);
    QCOMPARE(minimised.ticks, 0);

    QVERIFY(showAndAnimate(view));
    QVERIFY(m_client->isViewable(xcb_window_t(view.winId())));
    QCOMPARE(view.frames.last().resolution, QVector2D(80, 45));
}

void tst_QtSorvexVisibility::coveredViewIsIdle()
{
    RecordingSorvex view;
    view.resize(64, 36);
    view.move(0, 0);
    QVERIFY(showAndAnimate(view));

    // Another client's window over the whole screen, above ours.
    const xcb_window_t cover = m_client->createWindow(QRect(QPoint(), m_client->rootSize()), 0x202020);
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isViewable(cover), TimeLimit::window());
    // A frame on its way when the cover came may still be drawn.
    QTest::qWait(idleWatchMs);
    QCOMPARE(watch(view).frames, 0);

    m_client->destroyWindow(cover);
    QTRY_VERIFY_WITH_TIMEOUT(watch(view).frames > 0, TimeLimit::resumeWhenSeen());
}

void tst_QtSorvexVisibility::showingAgainRunsOneTimer()
{
    RecordingSorvex view;
    view.resize(64, 36);
    for (int k = 0; k < 4; ++k) {
        QVERIFY(showAndAnimate(view));
        view.hide();
    }
    QVERIFY(showAndAnimate(view));

    // One 25 ms timer ticks about 16 times in 400 ms, and never more often;
    // the four timers of earlier shows would tick about 80 times.
    const Activity shown = watch(view);
    QVERIFY2(shown.ticks <= idleWatchMs / 25 + 2, qPrintable(QString::number(shown.ticks)));
}

KELVANE_TEST_MAIN(tst_QtSorvexVisibility)
#include "tst_qtsorvexvisibility.moc"
