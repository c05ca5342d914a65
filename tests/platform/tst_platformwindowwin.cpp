#include "platform/PlatformWindow.h"
#include "tests/support/RecordingSorvex.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"

#include <windows.h>

#include <memory>
#include <vector>

// Whether a window can be seen, as the platform layer follows it on
// Windows: plain windows of the test's own, shown, hidden, minimised and
// covered by others stacked above them; and a rain view, whose animation
// timer stands still while it is covered.
class tst_PlatformWindowWin : public QObject
{
    Q_OBJECT

private slots:
    void visibilityFollowsShowingAndMinimising();
    void coveredOnlyWhenNothingShows_data();
    void coveredOnlyWhenNothingShows();
    void coveredViewStopsItsTimer();
    void desktopPlaceOfAWindow();
};

namespace {

const wchar_t className[] = L"KelvaneTestWindow";

// A top-level window, shown above those made before it.
class TestWindow
{
public:
    explicit TestWindow(const QRect &area, DWORD extendedStyle = 0, bool shown = true)
    {
        static const bool registered = [] {
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = className;
            windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            return RegisterClassW(&windowClass) != 0;
        }();
        Q_UNUSED(registered)
        m_window = CreateWindowExW(extendedStyle, className, L"", WS_POPUP, area.x(), area.y(), area.width(),
                                   area.height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (extendedStyle & WS_EX_LAYERED)
            SetLayeredWindowAttributes(m_window, 0, 128, LWA_ALPHA);
        if (shown)
            ShowWindow(m_window, SW_SHOWNOACTIVATE);
    }
    ~TestWindow() { DestroyWindow(m_window); }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    HWND handle() const { return m_window; }
    platform::NativeWindow native() const { return reinterpret_cast<platform::NativeWindow>(m_window); }

private:
    HWND m_window;
};

struct Cover {
    QRect area;
    DWORD extendedStyle;
    bool shown;
};

} // namespace

Q_DECLARE_METATYPE(QVector<Cover>)

void tst_PlatformWindowWin::visibilityFollowsShowingAndMinimising()
{
    TestWindow window(QRect(10, 10, 64, 48));
    QVector<bool> reports;
    platform::WindowVisibility visibility(window.native(), [&reports](bool seen) { reports += seen; });
    QVERIFY(visibility.seen());

    ShowWindow(window.handle(), SW_HIDE);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false }), TimeLimit::window());
    QVERIFY(!visibility.seen());
    ShowWindow(window.handle(), SW_SHOWNOACTIVATE);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false, true }), TimeLimit::window());
    ShowWindow(window.handle(), SW_SHOWMINNOACTIVE);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false, true, false }), TimeLimit::window());
    ShowWindow(window.handle(), SW_RESTORE);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false, true, false, true }), TimeLimit::window());
}

void tst_PlatformWindowWin::coveredOnlyWhenNothingShows_data()
{
    QTest::addColumn<QVector<Cover>>("covers");
    QTest::addColumn<bool>("seen");

    QTest::newRow("one larger window") << QVector<Cover>{ { QRect(0, 0, 100, 80), 0, true } } << false;
    QTest::newRow("one of the same size") << QVector<Cover>{ { QRect(10, 10, 64, 48), 0, true } } << false;
    QTest::newRow("two side by side") << QVector<Cover>{ { QRect(0, 0, 42, 80), 0, true },
                                                          { QRect(42, 0, 60, 80), 0, true } }
                                      << false;
    QTest::newRow("a strip left open") << QVector<Cover>{ { QRect(0, 0, 42, 80), 0, true },
                                                           { QRect(43, 0, 60, 80), 0, true } }
                                       << true;
    QTest::newRow("a smaller window") << QVector<Cover>{ { QRect(12, 12, 32, 24), 0, true } } << true;
    QTest::newRow("a translucent one") << QVector<Cover>{ { QRect(0, 0, 100, 80), WS_EX_LAYERED, true } } << true;
    QTest::newRow("a hidden one") << QVector<Cover>{ { QRect(0, 0, 100, 80), 0, false } } << true;
}

// The covers come above the window, one after the other; once they go, the
// window is seen again.
void tst_PlatformWindowWin::coveredOnlyWhenNothingShows()
{
    QFETCH(QVector<Cover>, covers);
    QFETCH(bool, seen);

    TestWindow window(QRect(10, 10, 64, 48));
    QVector<bool> reports;
    platform::WindowVisibility visibility(window.native(), [&reports](bool now) { reports += now; });
    QVERIFY(visibility.seen());

    std::vector<std::unique_ptr<TestWindow>> above;
    for (const Cover &cover : qAsConst(covers))
        above.push_back(std::make_unique<TestWindow>(cover.area, cover.extendedStyle, cover.shown));
    if (seen) {
        // Nothing comes to wait for: a change is reported within a second,
        // as a view must draw again within one.
        QTest::qWait(TimeLimit::resumeWhenSeen());
        QCOMPARE(reports, QVector<bool>());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false }), TimeLimit::window());
    above.clear();
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>({ false, true }), TimeLimit::window());
}

void tst_PlatformWindowWin::coveredViewStopsItsTimer()
{
    RecordingSorvex view;
    view.setGeometry(20, 20, 64, 36);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(view.frames.size() >= 2, TimeLimit::frame());

    // Well beyond the view's window, whose frame may reach past the screen.
    std::unique_ptr<TestWindow> cover(new TestWindow(QRect(-100, -100, 400, 300)));
    // Above the view's window, which the toolkit activated when it showed.
    SetWindowPos(cover->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The covering is seen at the next look, and a frame on its way may
    // still be drawn.
    QTest::qWait(TimeLimit::resumeWhenSeen());
    const int frames = view.frames.size();
    const int ticks = view.ticks;
    QTest::qWait(TimeLimit::quiet());
    QCOMPARE(view.frames.size(), frames);
    QCOMPARE(view.ticks, ticks);

    cover.reset();
    QTRY_VERIFY_WITH_TIMEOUT(view.frames.size() > frames, TimeLimit::resumeWhenSeen() + TimeLimit::frame());
}

// Where a window lies on the desktop, from the virtual screen's corner,
// among the monitors, which together make that screen.
void tst_PlatformWindowWin::desktopPlaceOfAWindow()
{
    const QPoint corner(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN));
    const QRect virtualScreen(QPoint(0, 0), QSize(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)));
    TestWindow window(QRect(corner + QPoint(40, 30), QSize(120, 80)));
    platform::DesktopPlace place;
    QVERIFY(platform::desktopPlace(window.native(), &place));
    QCOMPARE(QRect(place.window.x, place.window.y, place.window.width, place.window.height), QRect(40, 30, 120, 80));
    QVERIFY(!place.monitors.empty());
    QRect monitors;
    for (const platform::WindowRect &monitor : place.monitors)
        monitors |= QRect(monitor.x, monitor.y, monitor.width, monitor.height);
    QCOMPARE(monitors, virtualScreen);

    QVERIFY(!platform::desktopPlace(platform::NativeWindow(0), &place));
}

KELVANE_TEST_MAIN(tst_PlatformWindowWin)
#include "tst_platformwindowwin.moc"
