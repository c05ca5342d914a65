#include "platform/PlatformDisplay.h"

#include "platform/X11Connection.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVector>

#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include <cstdlib>

// Every window of ours is on the one display: one watch for the process, on
// a connection of its own, made with the first window that asks and ended
// with the last.
namespace platform {

namespace {

// The server offers no event for its power state at the protocol version
// this is written for, so it is asked; more often would only cost.
constexpr int dpmsInterval = 1000;

class SleepWatch
{
public:
    SleepWatch();

    static SleepWatch &joined(DisplaySleep *sleep, std::function<void(bool)> changed);
    static void leave(DisplaySleep *sleep);

    bool asleep() const { return m_powerSaving || m_blanked; }

private:
    struct Listener {
        DisplaySleep *sleep;
        std::function<void(bool)> changed;
    };

    void watchScreenSaver();
    // Standby, suspend and off all leave the screen dark.
    bool askPowerSaving() const;
    // Takes what the server sent.
    void takeEvents();
    void readEvents();
    void pollPower();
    void report(bool wasAsleep);

    static std::unique_ptr<SleepWatch> &instance();

    X11Connection m_x11;
    QVector<Listener> m_listeners;
    QTimer m_poll;
    bool m_hasDpms;
    uint8_t m_saverEvent;
    bool m_powerSaving;
    bool m_blanked;
};

std::unique_ptr<SleepWatch> &SleepWatch::instance()
{
    static std::unique_ptr<SleepWatch> watch;
    return watch;
}

SleepWatch &SleepWatch::joined(DisplaySleep *sleep, std::function<void(bool)> changed)
{
    // One that the last window left is about to end: it has not been
    // watching for anyone, so a new one asks afresh.
    if (!instance() || instance()->m_listeners.isEmpty())
        instance().reset(new SleepWatch);
    instance()->m_listeners += Listener{ sleep, std::move(changed) };
    return *instance();
}

void SleepWatch::leave(DisplaySleep *sleep)
{
    SleepWatch *watch = instance().get();
    if (!watch)
        return;
    for (int k = 0; k < watch->m_listeners.size(); ++k) {
        if (watch->m_listeners.at(k).sleep == sleep)
            watch->m_listeners.remove(k--);
    }
    if (!watch->m_listeners.isEmpty())
        return;
    // Not while the watch may be telling of a change, or reading.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        QTimer::singleShot(0, application, [] {
            if (instance() && instance()->m_listeners.isEmpty())
                instance().reset();
        });
    } else {
        instance().reset();
    }
}

SleepWatch::SleepWatch()
    : m_hasDpms(false)
    , m_saverEvent(0)
    , m_powerSaving(false)
    , m_blanked(false)
{
    if (!m_x11.isConnected())
        return;
    const xcb_query_extension_reply_t *dpms = xcb_get_extension_data(m_x11.connection(), &xcb_dpms_id);
    // A server without the extension has no power states to report.
    m_hasDpms = dpms && dpms->present;
    watchScreenSaver();
    m_powerSaving = askPowerSaving();
    m_x11.whenReadable([this] { readEvents(); });
    if (m_hasDpms) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { pollPower(); });
        m_poll.start(dpmsInterval);
    }
}

void SleepWatch::watchScreenSaver()
{
    xcb_connection_t *connection = m_x11.connection();
    const xcb_query_extension_reply_t *saver = xcb_get_extension_data(connection, &xcb_screensaver_id);
    const xcb_window_t root = m_x11.defaultRoot();
    if (!saver || !saver->present || root == XCB_WINDOW_NONE)
        return;
    m_saverEvent = saver->first_event + XCB_SCREENSAVER_NOTIFY;
    // The server tells of every start and end of its screen saver; asked
    // once for how it stands now.
    xcb_screensaver_select_input(connection, root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    xcb_screensaver_query_info_reply_t *info = xcb_screensaver_query_info_reply(
        connection, xcb_screensaver_query_info(connection, root), nullptr);
    // An external saver is a client's window, which the server shows
    // instead of blanking: whether ours can be seen is the windows' matter.
    m_blanked = info && info->state == XCB_SCREENSAVER_STATE_ON && info->kind != XCB_SCREENSAVER_KIND_EXTERNAL;
    std::free(info);
}

bool SleepWatch::askPowerSaving() const
{
    if (!m_hasDpms)
        return false;
    xcb_connection_t *connection = m_x11.connection();
    xcb_dpms_info_reply_t *info = xcb_dpms_info_reply(connection, xcb_dpms_info(connection), nullptr);
    // While power saving is disabled the display stays on.
    const bool saving = info && info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
    std::free(info);
    return saving;
}

void SleepWatch::takeEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_x11.connection())) {
        if (m_saverEvent != 0 && (event->response_type & 0x7f) == m_saverEvent) {
            const auto *notify = reinterpret_cast<const xcb_screensaver_notify_event_t *>(event);
            // Cycle: still on, with another pattern.
            m_blanked = notify->state != XCB_SCREENSAVER_STATE_OFF && notify->kind != XCB_SCREENSAVER_KIND_EXTERNAL;
        }
        std::free(event);
    }
    if (!m_x11.isConnected()) {
        m_x11.stopReading();
        m_poll.stop();
    }
}

void SleepWatch::readEvents()
{
    const bool wasAsleep = asleep();
    takeEvents();
    report(wasAsleep);
}

void SleepWatch::pollPower()
{
    const bool wasAsleep = asleep();
    m_powerSaving = askPowerSaving();
    // Waiting for the answer may have read events, which the socket then
    // no longer shows.
    takeEvents();
    report(wasAsleep);
}

void SleepWatch::report(bool wasAsleep)
{
    const bool now = asleep();
    if (now == wasAsleep)
        return;
    // A listener may leave while it hears.
    const QVector<Listener> listeners = m_listeners;
    for (const Listener &listener : listeners)
        listener.changed(now);
}

} // namespace

struct DisplaySleep::Private
{
    bool asleep;
};

DisplaySleep::DisplaySleep(NativeWindow, std::function<void(bool asleep)> changed)
    : m_private(new Private{ false })
{
    Private *state = m_private.get();
    SleepWatch &watch = SleepWatch::joined(this, [state, changed](bool asleep) {
        state->asleep = asleep;
        changed(asleep);
    });
    state->asleep = watch.asleep();
}

DisplaySleep::~DisplaySleep()
{
    SleepWatch::leave(this);
}

bool DisplaySleep::asleep() const
{
    return m_private->asleep;
}

} // namespace platform
