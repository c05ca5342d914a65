/*
 * Learns whether the console display is off from the power broadcasts that Windows sends to the
 * caller's window, which is subclassed to receive them. Each broadcast passes through
 * watchDisplayState to follow, which calls changed only when the answer flips. release undoes the
 * subclassing and the registration, and runs from the destructor or from the window's own
 * WM_NCDESTROY, whichever comes first.
 */
#include "platform/PlatformDisplay.h"

#include <windows.h>
#include <commctrl.h>

namespace platform {

namespace {

// Our id among the window's subclasses.
constexpr UINT_PTR displaySleepId = 0x4b4c5650;

// The console display's state: off, on or dimmed.
constexpr GUID consoleDisplayState = { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47 } };
constexpr DWORD displayOff = 0;

} // namespace

struct DisplaySleep::Private
{
    HWND window;
    std::function<void(bool)> changed;
    HPOWERNOTIFY registration;
    bool asleep;

    void release();
    void follow(const POWERBROADCAST_SETTING &setting);
    static LRESULT CALLBACK watchDisplayState(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR data);
};

LRESULT CALLBACK DisplaySleep::Private::watchDisplayState(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                          UINT_PTR, DWORD_PTR data)
{
    auto *state = reinterpret_cast<Private *>(data);
    if (message == WM_POWERBROADCAST && wParam == PBT_POWERSETTINGCHANGE && lParam != 0) {
        state->follow(*reinterpret_cast<const POWERBROADCAST_SETTING *>(lParam));
        return TRUE;
    }
    // The window goes before its watcher: nothing is sent to it any more.
    if (message == WM_NCDESTROY)
        state->release();
    return DefSubclassProc(window, message, wParam, lParam);
}

void DisplaySleep::Private::follow(const POWERBROADCAST_SETTING &setting)
{
    if (!IsEqualGUID(setting.PowerSetting, consoleDisplayState) || setting.DataLength < sizeof(DWORD))
        return;
    DWORD value = 0;
    CopyMemory(&value, setting.Data, sizeof value);
    // Dimmed is still seen.
    const bool now = value == displayOff;
    // The state starts as not asleep, so a first broadcast saying "on" is not reported.
    if (now == asleep)
        return;
    // Stored before the call, so a listener that asks asleep() already gets the new answer.
    asleep = now;
    changed(asleep);
}

void DisplaySleep::Private::release()
{
    // A null window means that there is nothing to undo: already released, or never subclassed.
    if (!window)
        return;
    if (registration)
        UnregisterPowerSettingNotification(registration);
    RemoveWindowSubclass(window, watchDisplayState, displaySleepId);
    registration = nullptr;
    window = nullptr;
}

DisplaySleep::DisplaySleep(NativeWindow window, std::function<void(bool asleep)> changed)
    : m_private(new Private{ reinterpret_cast<HWND>(window), std::move(changed), nullptr, false })
{
    // Windows keeps this bare pointer as the subclass data, so the subclass must be gone before
    // the Private is freed.
    Private *state = m_private.get();
    // Subclassed first: Windows tells the state as it stands as soon as
    // the window registers.
    const DWORD_PTR data = reinterpret_cast<DWORD_PTR>(state);
    if (!SetWindowSubclass(state->window, Private::watchDisplayState, displaySleepId, data)) {
        state->window = nullptr;
        return;
    }
    state->registration =
        RegisterPowerSettingNotification(state->window, &consoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
}

DisplaySleep::~DisplaySleep()
{
    m_private->release();
}

bool DisplaySleep::asleep() const
{
    return m_private->asleep;
}

} // namespace platform
