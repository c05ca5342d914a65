#include "platform/PlatformWindow.h"

#include <QTimer>

#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>

#include <memory>

namespace platform {

namespace {

// Our id among the window's subclasses.
constexpr UINT_PTR blackBeneathId = 0x4b4c564e;

void fillBlack(HDC dc, const RECT &area)
{
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// The toolkit erases nothing for an OpenGL window and leaves every pixel to
// its frames: until the first one, and for good without OpenGL, the screen
// behind would show. Black goes down where the window system asks for the
// background to be erased (when the window is shown or uncovered), not on
// every paint: that would blank frames already on the screen.
LRESULT CALLBACK blackBeneath(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        fillBlack(reinterpret_cast<HDC>(wParam), client);
        return 1;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, blackBeneath, blackBeneathId);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

struct HostWindow::Private
{
    HWND host;
};

namespace {

struct MonitorList
{
    POINT origin;
    std::vector<WindowRect> monitors;
};

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT area, LPARAM data)
{
    MonitorList *list = reinterpret_cast<MonitorList *>(data);
    list->monitors.push_back(WindowRect{ int(area->left - list->origin.x), int(area->top - list->origin.y),
                                         int(area->right - area->left), int(area->bottom - area->top) });
    return TRUE;
}

} // namespace

bool desktopPlace(NativeWindow window, DesktopPlace *place)
{
    const HWND handle = reinterpret_cast<HWND>(window);
    RECT client;
    POINT corner = { 0, 0 };
    if (!IsWindow(handle) || !GetClientRect(handle, &client) || !ClientToScreen(handle, &corner))
        return false;
    // The virtual screen's corner is the desktop's; monitors left of or
    // above the primary one lie at negative coordinates.
    MonitorList list;
    list.origin = POINT{ GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN) };
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
    if (list.monitors.empty())
        list.monitors.push_back(WindowRect{ 0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                            GetSystemMetrics(SM_CYVIRTUALSCREEN) });
    place->window = WindowRect{ int(corner.x - list.origin.x), int(corner.y - list.origin.y),
                                int(client.right - client.left), int(client.bottom - client.top) };
    place->monitors = list.monitors;
    return true;
}

NativeWindow desktopWindow()
{
    return reinterpret_cast<NativeWindow>(GetDesktopWindow());
}

bool paintBlackBeneath(NativeWindow window)
{
    return SetWindowSubclass(reinterpret_cast<HWND>(window), blackBeneath, blackBeneathId, 0) != FALSE;
}

bool openGLShowsInChildWindows()
{
    // Windows itself shows them, but Wine shows OpenGL in no child window
    // (it draws it aside and never shows it), and the saver cannot tell
    // whether it runs there.
    return false;
}

HostWindow::HostWindow(NativeWindow handle)
    : m_private(new Private{ reinterpret_cast<HWND>(handle) })
{
}

HostWindow::~HostWindow() = default;

bool HostWindow::adopt(NativeWindow child)
{
    const HWND childWindow = reinterpret_cast<HWND>(child);
    if (!IsWindow(m_private->host))
        return false;
    // SetParent leaves the styles alone: a pop-up window given a parent
    // stays a pop-up, positioned on the screen and not drawn as part of the
    // parent. A child needs WS_CHILD instead of WS_POPUP, set before it
    // moves in.
    const LONG_PTR style = GetWindowLongPtrW(childWindow, GWL_STYLE);
    SetWindowLongPtrW(childWindow, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | WS_CHILD);
    SetParent(childWindow, m_private->host);
    // SetParent's result cannot tell success for a window that had no
    // parent, so ask for the parent that the window really has now.
    if (GetAncestor(childWindow, GA_PARENT) != m_private->host)
        return false;
    // Sized here in the screen's pixels: the toolkit's units, scaled, may
    // come to no whole number of them.
    const WindowSize size = clientSize();
    SetWindowPos(childWindow, nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

WindowSize HostWindow::clientSize() const
{
    RECT rect = {};
    if (!GetClientRect(m_private->host, &rect))
        return { 0, 0 };
    // A client rectangle starts at (0, 0).
    return { int(rect.right), int(rect.bottom) };
}

void HostWindow::checkExists(std::function<void(bool exists)> answer)
{
    answer(IsWindow(m_private->host) != FALSE);
}

void HostWindow::whenDestroyed(std::function<void()>)
{
    // Windows sends no notice about a window of another process; the
    // host's owner finds out with checkExists.
}

namespace {

// Windows tells a window nothing when a window it lies in is hidden, or
// when others cover it (with desktop composition nothing is ever clipped):
// the state is looked at.
constexpr int visibilityInterval = 250;

// Whether a window hides what lies below it: shown, not minimised, not
// cloaked by the compositor (on another virtual desktop, say), and opaque
// (a layered or click-through window may let what is below show through).
bool hidesWhatLiesBelow(HWND window)
{
    if (!IsWindowVisible(window) || IsIconic(window))
        return false;
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT))
        return false;
    DWORD cloaked = 0;
    const bool known = SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked));
    return !known || cloaked == 0;
}

// Whether the top-level windows above the window's own leave nothing of it.
bool whollyCovered(HWND window)
{
    RECT area = {};
    if (!GetWindowRect(window, &area) || IsRectEmpty(&area))
        return false;
    const HRGN uncovered = CreateRectRgnIndirect(&area);
    const HRGN above = CreateRectRgn(0, 0, 0, 0);
    bool covered = false;
    for (HWND other = GetWindow(GetAncestor(window, GA_ROOT), GW_HWNDPREV); other && !covered;
         other = GetWindow(other, GW_HWNDPREV)) {
        RECT otherArea = {};
        if (!hidesWhatLiesBelow(other) || !GetWindowRect(other, &otherArea))
            continue;
        SetRectRgn(above, otherArea.left, otherArea.top, otherArea.right, otherArea.bottom);
        covered = CombineRgn(uncovered, uncovered, above, RGN_DIFF) == NULLREGION;
    }
    DeleteObject(above);
    DeleteObject(uncovered);
    return covered;
}

bool windowSeen(HWND window)
{
    // Visible counts the parents too; a minimised top-level shows nothing.
    return IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT)) && !whollyCovered(window);
}

} // namespace

struct WindowVisibility::Private
{
    HWND window;
    bool seen;
    std::unique_ptr<QTimer> timer;
};

WindowVisibility::WindowVisibility(NativeWindow window, std::function<void(bool seen)> changed)
    : m_private(new Private{ reinterpret_cast<HWND>(window), true, std::make_unique<QTimer>() })
{
    Private *state = m_private.get();
    state->seen = windowSeen(state->window);
    QObject::connect(state->timer.get(), &QTimer::timeout, [state, changed] {
        const bool now = windowSeen(state->window);
        if (now == state->seen)
            return;
        state->seen = now;
        changed(now);
    });
    state->timer->start(visibilityInterval);
}

WindowVisibility::~WindowVisibility() = default;

bool WindowVisibility::seen() const
{
    return m_private->seen;
}

} // namespace platform
