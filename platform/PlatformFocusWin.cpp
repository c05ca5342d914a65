#include "platform/PlatformFocus.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <windows.h>

#include <algorithm>

namespace platform {

// Windows tells every top-level window of a program that loses the
// activation with WM_ACTIVATEAPP; activation passing among our own windows
// sends none. Wine also sends it when the activation merely falls to no
// window, as it does now and then while our windows are being made, so
// where the activation went decides, as the X11 side does.
struct FocusLoss::Private : public QAbstractNativeEventFilter
{
    Private(const std::vector<NativeWindow> &watched, std::function<void()> lostFocus)
        : windows(watched)
        , lost(std::move(lostFocus))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Private() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        const bool ours = std::find(windows.cbegin(), windows.cend(), NativeWindow(msg->hwnd)) != windows.cend();
        if (ours && msg->message == WM_ACTIVATEAPP && msg->wParam == FALSE && anotherProgramIsActive())
            lost();
        return false;
    }

    static bool anotherProgramIsActive()
    {
        const HWND active = GetForegroundWindow();
        if (!active || active == GetDesktopWindow() || active == GetShellWindow())
            return false;
        DWORD process = 0;
        GetWindowThreadProcessId(active, &process);
        return process != GetCurrentProcessId();
    }

    std::vector<NativeWindow> windows;
    std::function<void()> lost;
};

FocusLoss::FocusLoss(const std::vector<NativeWindow> &windows, std::function<void()> lost)
    : m_private(new Private(windows, std::move(lost)))
{
}

FocusLoss::~FocusLoss() = default;

} // namespace platform
