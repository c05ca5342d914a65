#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A native window of any process: an X11 window id, or an HWND on Windows.
using NativeWindow = std::uintptr_t;

struct WindowSize
{
    int width;
    int height;
};

struct WindowRect
{
    int x;
    int y;
    int width;
    int height;
};

// Where a window lies on the desktop: its client area, and every monitor,
// in the desktop's pixels from its top left corner (X11's root window;
// Windows' virtual screen, whose corner may lie left of or above the
// primary monitor's).
struct DesktopPlace
{
    WindowRect window;
    // In the window system's order; the whole desktop as one where the
    // window system does not tell its monitors apart.
    std::vector<WindowRect> monitors;
};

// False when the handle names no window or the window system would not say.
bool desktopPlace(NativeWindow window, DesktopPlace *place);

// The window behind everything on the default screen: the root window on
// X11, the desktop window on Windows.
NativeWindow desktopWindow();

// Has the window system paint one of our windows black wherever its owner
// has not drawn: from the moment it is shown and after every exposure, so
// that nothing behind it shows through before its first frame, or ever if
// it draws none. False when the window system refused.
bool paintBlackBeneath(NativeWindow window);

// Whether OpenGL drawn straight into a child window of one of our windows
// reaches the screen. Where it may not, a picture is drawn into a buffer and
// composed into the top-level window instead.
bool openGLShowsInChildWindows();

// A window of another process that one of ours is placed inside. Only the
// window system is asked; the other process is never waited for.
class HostWindow
{
public:
    explicit HostWindow(NativeWindow handle);
    ~HostWindow();
    HostWindow(const HostWindow &) = delete;
    HostWindow &operator=(const HostWindow &) = delete;

    // Makes child a child window of the host that covers the host's client
    // area, and keeps it covering that area as the host is resized where the
    // window system reports that for a window of another process (X11). In
    // the root window of X11 the child goes below every other window, as
    // the desktop's background. False when that did not happen, in
    // particular when the host does not exist; child is then left where it
    // was.
    bool adopt(NativeWindow child);

    // The size of the host's client area in the screen's own pixels, which a
    // toolkit's scale factor does not change; 0 x 0 when the handle names no
    // window or the size cannot be read.
    WindowSize clientSize() const;

    // Finds out whether the host still exists without blocking, and calls
    // answer with the result: right away where the window system can tell
    // right away, otherwise later from the thread's event loop. A newer
    // answer function replaces one that is still waiting; destroying this
    // object drops it.
    void checkExists(std::function<void(bool exists)> answer);

    // Calls gone once the window system reports that the host has been
    // destroyed, where it reports that for a window of another process
    // (X11); checkExists still finds out on every platform.
    void whenDestroyed(std::function<void()> gone);

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

// Follows whether a window of ours can be seen: it and every window it lies
// in are shown (a preview's host may be hidden while the preview is not)
// and it is not wholly covered by others. Reports each change through
// changed, from the thread's event loop.
class WindowVisibility
{
public:
    WindowVisibility(NativeWindow window, std::function<void(bool seen)> changed);
    ~WindowVisibility();
    WindowVisibility(const WindowVisibility &) = delete;
    WindowVisibility &operator=(const WindowVisibility &) = delete;

    bool seen() const;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

} // namespace platform
