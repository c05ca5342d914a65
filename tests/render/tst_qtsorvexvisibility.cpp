#include "tests/support/RecordingSorvex.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XcbClient.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The rain view spends nothing while it cannot be seen: hidden, minimised or
// wholly covered (also under a compositing manager), it draws no frames and
// its animation timer stands still; seen again, it animates as before. Nor does it draw a frame before its window is on the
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
    void coveredViewIsIdle_data();
    void coveredViewIsIdle();
    void partlyCoveredViewAnimates();
    void showingAgainRunsOneTimer();

private:
    // Frames drawn and timer ticks over a quiet while, and how long that
    // was.
    struct Activity {
        int frames;
        int ticks;
        qint64 milliseconds;
    };
    static Activity watch(const RecordingSorvex &view);
    static bool showAndAnimate(RecordingSorvex &view);

    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<WindowManager> m_windowManager;
};

namespace {

// A compositing manager on the test's display while this lives.
class Compositor
{
public:
    Compositor()
        : m_process(QStringLiteral("xcompmgr"))
    {
        m_process.setOutput(TestProcess::Dropped, TestProcess::Forwarded);
    }

    // True once it owns the compositing manager's selection.
    bool start()
    {
        return m_process.start() && QTest::qWaitFor([] { return owned(); }, TimeLimit::window());
    }

private:
    static bool owned()
    {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const QByteArray name("_NET_WM_CM_S0");
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, uint16_t(name.size()), name.constData()), nullptr);
        xcb_get_selection_owner_reply_t *owner =
            atom ? xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
                 : nullptr;
        const bool result = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        std::free(atom);
        xcb_disconnect(connection);
        return result;
    }

    TestProcess m_process;
};

// Another client's window at exactly the given place, above every other:
// one that no window manager frames or moves.
class Cover
{
public:
    explicit Cover(const QRect &geometry)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_window(xcb_generate_id(m_connection))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t values[] = { 0x202020, 1 };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, m_window);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~Cover() { xcb_disconnect(m_connection); }
    Cover(const Cover &) = delete;
    Cover &operator=(const Cover &) = delete;

    xcb_window_t window() const { return m_window; }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window;
};

} // namespace

void tst_QtSorvexVisibility::initTestCase()
{
    // The views draw at their full size: a view seen again is checked for
    // the size it has then, which the frame budget would shrink on a busy
    // machine.
    qputenv("KELVANE_RENDER_SCALE", "1");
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
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(TimeLimit::quiet());
    return Activity { view.frames.size() - frames, view.ticks - ticks, clock.elapsed() };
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

void tst_QtSorvexVisibility::coveredViewIsIdle_data()
{
    QTest::addColumn<bool>("compositor");
    // Whether the cover is the view's own area on the screen, else the
    // whole screen.
    QTest::addColumn<bool>("justSo");

    QTest::newRow("plain server") << false << false;
    // A compositor redirects every window, and the server then reports
    // none as obscured.
    QTest::newRow("compositor") << true << false;
    QTest::newRow("compositor, covered just so") << true << true;
}

void tst_QtSorvexVisibility::coveredViewIsIdle()
{
    QFETCH(bool, compositor);
    QFETCH(bool, justSo);

    Compositor compositing;
    if (compositor)
        QVERIFY(compositing.start());
    RecordingSorvex view;
    view.resize(64, 36);
    view.move(0, 0);
    QVERIFY(showAndAnimate(view));

    // Another client's window over ours, above it.
    std::unique_ptr<Cover> above(new Cover(
        justSo ? m_client->rootGeometry(xcb_window_t(view.winId())) : QRect(QPoint(), m_client->rootSize())));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isViewable(above->window()), TimeLimit::window());
    // The view learns at its next look; a frame on its way when the cover
    // came may still be drawn.
    QTRY_VERIFY_WITH_TIMEOUT(!view.seenChanges.isEmpty() && !view.seenChanges.last(), TimeLimit::window());
    QCoreApplication::sendPostedEvents();
    const Activity covered = watch(view);
    QCOMPARE(covered.frames, 0);
    // Not even the timer runs.
    QCOMPARE(covered.ticks, 0);

    above.reset();
    const int framesCovered = view.frames.size();
    QTRY_VERIFY_WITH_TIMEOUT(view.frames.size() > framesCovered, TimeLimit::resumeWhenSeen());
}

void tst_QtSorvexVisibility::partlyCoveredViewAnimates()
{
    Compositor compositing;
    QVERIFY(compositing.start());
    RecordingSorvex view;
    view.resize(64, 36);
    view.move(0, 0);
    QVERIFY(showAndAnimate(view));
    // All but the last column of the view's pixels.
    const QRect area = m_client->rootGeometry(xcb_window_t(view.winId()));
    const Cover above(area.adjusted(0, 0, -1, 0));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isViewable(above.window()), TimeLimit::window());
    // Long enough for the view to have looked whether it is covered.
    QTest::qWait(TimeLimit::quiet());
    QVERIFY(watch(view).frames > 0);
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

    // One 25 ms timer ticks once every 25 ms, and never more often; with
    // the four timers of earlier shows it would tick five times as often.
    const Activity shown = watch(view);
    QVERIFY2(shown.ticks <= shown.milliseconds / 25 + 2,
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(shown.ticks).arg(shown.milliseconds)));
}

KELVANE_TEST_MAIN(tst_QtSorvexVisibility)
#include "tst_qtsorvexvisibility.moc"
