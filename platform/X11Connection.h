#pragma once

#include "platform/PlatformWindow.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// A connection of our own to the X server of the display ($DISPLAY). X
// errors about windows of other clients, which may vanish at any moment,
// come back on it as values instead of going to the toolkit's connection,
// and waiting for an answer is in our hands. A facility that follows events
// holds a connection of its own: the events a client selects on a window
// are that client's, and one facility's choice would undo another's. Single
// requests share one connection.
class X11Connection
{
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    // The connection that single requests share: made at the first, made
    // again after the server broke it. It selects no events; those every
    // client gets anyway are dropped.
    static X11Connection &shared();

    // The X11 window of a native window; none for an id wider than X11's.
    static xcb_window_t windowOf(NativeWindow window);

    bool isConnected() const;
    xcb_connection_t *connection() const;
    // The root window of the display's default screen; none when not
    // connected.
    xcb_window_t defaultRoot() const;
    // Whether window is the root window of one of the display's screens.
    bool isRootWindow(xcb_window_t window) const;
    // Waits for the server's answer to a checked request: whether it failed.
    bool requestFailed(xcb_void_cookie_t cookie) const;
    // The atom of name; with onlyIfExists, none unless some client made it.
    xcb_atom_t internAtom(const QByteArray &name, bool onlyIfExists) const;

    // Calls read from the thread's event loop whenever the server has sent
    // something.
    void whenReadable(std::function<void()> read);
    // For a broken connection, which stays readable with nothing to read.
    void stopReading();

private:
    void dropEvents();

    xcb_connection_t *m_connection;
    int m_screenNumber;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform
