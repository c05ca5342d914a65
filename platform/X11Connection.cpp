/*
 * Wraps one xcb connection, from connecting to freeing, and turns replies and errors into plain
 * values. Single requests go through shared(), which replaces a broken connection and empties the
 * event queue before handing it out. Code that follows events registers a callback with
 * whenReadable() and fetches the events itself through connection().
 */
#include "platform/X11Connection.h"

#include <QSocketNotifier>

#include <cstdlib>

namespace platform {

X11Connection::X11Connection()
    : m_connection(nullptr)
    , m_screenNumber(0)
{
    // xcb_connect returns an error object instead of null on failure, so isConnected() has to ask
    // for the error.
    m_connection = xcb_connect(nullptr, &m_screenNumber);
}

X11Connection::~X11Connection()
{
    // The notifier watches the connection's descriptor, so it goes before xcb_disconnect closes
    // that.
    m_notifier.reset();
    // Even a failed connection must be disconnected to be freed.
    xcb_disconnect(m_connection);
}

X11Connection &X11Connection::shared()
{
    static std::unique_ptr<X11Connection> connection;
    // Reconnecting destroys the old object, so a reference from an earlier call must not be kept.
    if (!connection || !connection->isConnected())
        connection.reset(new X11Connection);
    connection->dropEvents();
    return *connection;
}

xcb_window_t X11Connection::windowOf(NativeWindow window)
{
    // X11 ids fit in 32 bits; anything wider names no window.
    return window <= 0xFFFFFFFFu ? xcb_window_t(window) : xcb_window_t(XCB_WINDOW_NONE);
}

bool X11Connection::isConnected() const
{
    return xcb_connection_has_error(m_connection) == 0;
}

xcb_connection_t *X11Connection::connection() const
{
    return m_connection;
}

xcb_window_t X11Connection::defaultRoot() const
{
    if (!isConnected())
        return XCB_WINDOW_NONE;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Screen 1 takes one step from the first root; a number past the last screen leaves rem at 0
    // and gives none.
    for (int i = 0; i < m_screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

bool X11Connection::isRootWindow(xcb_window_t window) const
{
    if (!isConnected())
        return false;
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); screens.rem > 0;
         xcb_screen_next(&screens)) {
        if (screens.data->root == window)
            return true;
    }
    return false;
}

bool X11Connection::requestFailed(xcb_void_cookie_t cookie) const
{
    // Blocks for a round trip; the error, if there is one, is ours to free.
    xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
    const bool failed = error != nullptr;
    std::free(error);
    return failed;
}

xcb_atom_t X11Connection::internAtom(const QByteArray &name, bool onlyIfExists) const
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, onlyIfExists, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void X11Connection::whenReadable(std::function<void()> read)
{
    m_notifier.reset(new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read));
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, std::move(read));
}

void X11Connection::stopReading()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
}

void X11Connection::dropEvents()
{
    // Takes only events already read from the socket, so it never waits.
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection))
        std::free(event);
}

} // namespace platform
