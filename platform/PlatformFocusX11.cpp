#include "platform/PlatformFocus.h"

#include "platform/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>

// Our windows' focus changes are read on a connection of our own: every
// client may ask for them on any window, and the toolkit's handling of its
// own connection stays as it is.
namespace platform {

struct FocusLoss::Private
{
    Private(const std::vector<NativeWindow> &watched, std::function<void()> lost);

    void readEvents();
    bool focusTakenByAnotherClient();

    X11Connection x11;
    std::vector<xcb_window_t> windows;
    std::function<void()> lost;
};

FocusLoss::Private::Private(const std::vector<NativeWindow> &watched, std::function<void()> lostFocus)
    : lost(std::move(lostFocus))
{
    if (!x11.isConnected())
        return;
    const uint32_t mask[] = { XCB_EVENT_MASK_FOCUS_CHANGE };
    for (const NativeWindow window : watched) {
        windows.push_back(xcb_window_t(window));
        xcb_change_window_attributes(x11.connection(), windows.back(), XCB_CW_EVENT_MASK, mask);
    }
    xcb_flush(x11.connection());
    x11.whenReadable([this] { readEvents(); });
}

void FocusLoss::Private::readEvents()
{
    bool focusLeft = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(x11.connection())) {
        focusLeft = focusLeft || (event->response_type & 0x7f) == XCB_FOCUS_OUT;
        std::free(event);
    }
    if (!x11.isConnected()) {
        x11.stopReading();
        return;
    }
    // Whatever the event's detail and mode, the server says where the focus
    // is now: a keyboard grab or a move to another of our windows leaves it
    // with us.
    if (focusLeft && focusTakenByAnotherClient())
        lost();
}

bool FocusLoss::Private::focusTakenByAnotherClient()
{
    xcb_connection_t *connection = x11.connection();
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    if (focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || x11.isRootWindow(focus)
        || windows.empty())
        return false;
    // A client's windows all carry the same high bits, given by the server
    // to each client: ours are those of the toolkit's connection.
    const uint32_t clientBits = ~xcb_get_setup(connection)->resource_id_mask;
    return (focus & clientBits) != (windows.front() & clientBits);
}

FocusLoss::FocusLoss(const std::vector<NativeWindow> &windows, std::function<void()> lost)
    : m_private(new Private(windows, std::move(lost)))
{
}

FocusLoss::~FocusLoss() = default;

} // namespace platform
