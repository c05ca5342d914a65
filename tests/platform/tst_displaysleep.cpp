#include "platform/PlatformDisplay.h"
#include "render/QtAnimationTimer.h"
#include "tests/support/RecordingSorvex.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>

// Whether the display sleeps, as the power state of a server with the DPMS
// extension says. No X server on a test machine has the extension, so its
// answers are replaced where the program reads them from the X client
// library; everything else is the real server's. A view on a sleeping
// display draws nothing and its timer stands still.
class tst_DisplaySleep : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void followsThePowerState_data();
    void followsThePowerState();
    void notices_data();
    void notices();
    void viewIdlesWhileTheDisplaySleeps();
};

namespace {

// The answer the server seems to give.
enum Answer { Real = -1, NoExtension = -2, Disabled = -3 };
std::atomic<int> answer(Real);

using ExtensionData = const xcb_query_extension_reply_t *(*)(xcb_connection_t *, xcb_extension_t *);
using InfoRequest = xcb_dpms_info_cookie_t (*)(xcb_connection_t *);
using InfoReply = xcb_dpms_info_reply_t *(*)(xcb_connection_t *, xcb_dpms_info_cookie_t, xcb_generic_error_t **);

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The X client library answers whether the server has an extension here.
extern "C" const xcb_query_extension_reply_t *xcb_get_extension_data(xcb_connection_t *connection,
                                                                     xcb_extension_t *extension)
{
    static const ExtensionData real = next<ExtensionData>("xcb_get_extension_data");
    static xcb_query_extension_reply_t present = { 1, 0, 0, 0, 1, 0, 0, 0 };
    static xcb_query_extension_reply_t absent = { 1, 0, 0, 0, 0, 0, 0, 0 };
    if (extension != &xcb_dpms_id || answer == Real)
        return real(connection, extension);
    return answer == NoExtension ? &absent : &present;
}

// Nothing goes to a server that has no such extension.
extern "C" xcb_dpms_info_cookie_t xcb_dpms_info(xcb_connection_t *connection)
{
    static const InfoRequest real = next<InfoRequest>("xcb_dpms_info");
    return answer == Real ? real(connection) : xcb_dpms_info_cookie_t{ 0 };
}

extern "C" xcb_dpms_info_reply_t *xcb_dpms_info_reply(xcb_connection_t *connection, xcb_dpms_info_cookie_t cookie,
                                                      xcb_generic_error_t **error)
{
    static const InfoReply real = next<InfoReply>("xcb_dpms_info_reply");
    if (answer == Real)
        return real(connection, cookie, error);
    if (error)
        *error = nullptr;
    auto *reply = static_cast<xcb_dpms_info_reply_t *>(std::calloc(1, sizeof(xcb_dpms_info_reply_t)));
    reply->response_type = 1;
    reply->state = answer != Disabled;
    // Disabled: what the level says no longer counts.
    reply->power_level = uint16_t(answer == Disabled ? XCB_DPMS_DPMS_MODE_OFF : answer.load());
    return reply;
}

void tst_DisplaySleep::cleanup()
{
    answer = Real;
}

void tst_DisplaySleep::followsThePowerState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("asleep");
    QTest::newRow("on") << int(XCB_DPMS_DPMS_MODE_ON) << false;
    QTest::newRow("standby") << int(XCB_DPMS_DPMS_MODE_STANDBY) << true;
    QTest::newRow("suspend") << int(XCB_DPMS_DPMS_MODE_SUSPEND) << true;
    QTest::newRow("off") << int(XCB_DPMS_DPMS_MODE_OFF) << true;
    QTest::newRow("power saving disabled") << int(Disabled) << false;
    QTest::newRow("no extension") << int(NoExtension) << false;
    QTest::newRow("this server") << int(Real) << false;
}

void tst_DisplaySleep::followsThePowerState()
{
    QFETCH(int, state);
    QFETCH(bool, asleep);
    answer = state;
    QVector<bool> reports;
    platform::DisplaySleep sleep(0, [&reports](bool now) { reports += now; });
    QCOMPARE(sleep.asleep(), asleep);
    // Nothing changes, so nothing is told.
    QTest::qWait(TimeLimit::quiet());
    QCOMPARE(sleep.asleep(), asleep);
    QCOMPARE(reports, QVector<bool>());
}

void tst_DisplaySleep::notices_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("standby") << int(XCB_DPMS_DPMS_MODE_STANDBY);
    QTest::newRow("suspend") << int(XCB_DPMS_DPMS_MODE_SUSPEND);
    QTest::newRow("off") << int(XCB_DPMS_DPMS_MODE_OFF);
}

// The server is asked once a second: a change shows within a second and a half.
void tst_DisplaySleep::notices()
{
    QFETCH(int, state);
    answer = XCB_DPMS_DPMS_MODE_ON;
    QVector<bool> reports;
    platform::DisplaySleep sleep(0, [&reports](bool now) { reports += now; });
    QVERIFY(!sleep.asleep());

    QElapsedTimer clock;
    clock.start();
    answer = state;
    QTRY_COMPARE_WITH_TIMEOUT(reports, QVector<bool>{ true }, TimeLimit::window());
    QVERIFY2(clock.elapsed() <= TimeLimit::scaled(1500), qPrintable(QString::number(clock.elapsed())));
    QVERIFY(sleep.asleep());

    clock.restart();
    answer = XCB_DPMS_DPMS_MODE_ON;
    QTRY_COMPARE_WITH_TIMEOUT(reports, (QVector<bool>{ true, false }), TimeLimit::window());
    QVERIFY2(clock.elapsed() <= TimeLimit::scaled(1500), qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!sleep.asleep());
}

void tst_DisplaySleep::viewIdlesWhileTheDisplaySleeps()
{
    answer = XCB_DPMS_DPMS_MODE_ON;
    RecordingSorvex view;
    view.resize(64, 36);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(QTest::qWaitFor([&] { return view.frames.size() >= 2; }, TimeLimit::start()));
    QSignalSpy seen(view.animationTimer(), &QtAnimationTimer::seenChanged);

    answer = XCB_DPMS_DPMS_MODE_OFF;
    QVERIFY(seen.wait(TimeLimit::window()));
    QCOMPARE(seen.last().at(0).toBool(), false);
    const int frames = view.frames.size();
    const int ticks = view.ticks;
    QTest::qWait(TimeLimit::quiet());
    QCOMPARE(view.frames.size(), frames);
    QCOMPARE(view.ticks, ticks);

    // Awake again: the picture of the present time, at once.
    const qint64 woken = view.clock.elapsed();
    answer = XCB_DPMS_DPMS_MODE_ON;
    QVERIFY(QTest::qWaitFor([&] { return view.frames.size() > frames; }, TimeLimit::window()));
    QVERIFY(view.frames.last().clockBefore >= woken);
    QVERIFY(QTest::qWaitFor([&] { return view.ticks > ticks + 2; }, TimeLimit::frame()));
}

KELVANE_TEST_MAIN(tst_DisplaySleep)
#include "tst_displaysleep.moc"
