#pragma once

#include "platform/PlatformWindow.h"

#include <functional>
#include <memory>

namespace platform {

// Follows whether the display that a window of ours is on sleeps: put into
// a power saving state (X11's DPMS standby, suspend or off; Windows' display
// off) or blanked by the window system's own screen saver (X11). Nobody sees
// a frame drawn then. Only asks and listens: nothing here keeps the display
// awake or resets the system's idle time. Reports each change through
// changed, from the thread's event loop; a system that cannot tell never
// reports the display asleep.
class DisplaySleep
{
public:
    DisplaySleep(NativeWindow window, std::function<void(bool asleep)> changed);
    ~DisplaySleep();
    DisplaySleep(const DisplaySleep &) = delete;
    DisplaySleep &operator=(const DisplaySleep &) = delete;

    bool asleep() const;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

} // namespace platform
