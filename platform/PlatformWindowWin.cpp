#include "platform/PlatformWindow.h"

#include <windows.h>

namespace platform {

struct HostWindow::Private
{
    HWND host;
};

NativeWindow desktopWindow()
{
    return reinterpret_cast<NativeWindow>(GetDesktopWindow());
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

} // namespace platform
