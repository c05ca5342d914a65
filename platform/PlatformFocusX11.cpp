#include "platform/PlatformFocus.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

// Our windows' focus changes are read on a connection of our own: every
// client may ask for them on any window, and the toolkit's handling of its
// own connection stays as it is.
namespace platform {

struct FocusLoss::Private
{
    Private(const std::vector<NativeWindow> &watched, std::function<void()> lost);
    ~Private();

    void readEvents();
    bool focusTakenByAnotherClient();
    bool isRootWindow(xcb_window_t window) const;

    xcb_connection_t *connection;
    std::vector<xcb_window_t> windows;
    std::function<void()> lost;
    std::unique_ptr<QSocketNotifier> notifier;
};

FocusLoss::Private::Private(const std::vector<NativeWindow> &watched, std::function<void()> lostFocus)
    : connection(xcb_connect(nullptr, nullptr))
    , lost(std::move(lostFocus))
{
    if (xcb_connection_has_error(connection))
        return;
    const uint32_t mask[] = { XCB_EVENT_MASK_FOCUS_CHANGE };
    for (const NativeWindow window : watched) {
        windows.push_back(xcb_window_t(window));
        xcb_change_window_attributes(connection, windows.back(), XCB_CW_EVENT_MASK, mask);
    }
    xcb_flush(connection);
    notifier.reset(new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read));
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

FocusLoss::Private::~Private()
{
    notifier.reset();
    xcb_disconnect(connection);
}

void FocusLoss::Private::readEvents()
{
    bool focusLeft = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        focusLeft = focusLeft || (event->response_type & 0x7f) == XCB_FOCUS_OUT;
        std::free(event);
    }
    if (xcb_connection_has_error(connection)) {
        notifier->setEnabled(false);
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
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    if (focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || isRootWindow(focus) || windows.empty())
        return false;
    // A client's windows all carry the same high bits, given by the server
    // to each client: ours are those of the toolkit's connection.
    const uint32_t clientBits = ~xcb_get_setup(connection)->resource_id_mask;
    return (focus & clientBits) != (windows.front() & clientBits);
}

bool FocusLoss::Private::isRootWindow(xcb_window_t window) const
{
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem > 0;
         xcb_screen_next(&screens)) {
        if (screens.data->root == window)
            return true;
    }
    return false;
}

FocusLoss::FocusLoss(const std::vector<NativeWindow> &windows, std::function<void()> lost)
    : m_private(new Private(windows, std::move(lost)))
{
}

FocusLoss::~FocusLoss() = default;

} // namespace platform
