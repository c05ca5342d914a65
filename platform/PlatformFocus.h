#pragma once

#include "platform/PlatformWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Tells when another program takes the input focus from our windows: on
// Windows when the program loses the activation, on X11 when a window of
// another client gets the input focus. Focus passing among our own windows
// (the saver's windows on several screens) is no loss, nor is focus that
// falls back to no window or to the root window.
class FocusLoss
{
public:
    // lost is called from the thread's event loop, at every loss.
    FocusLoss(const std::vector<NativeWindow> &windows, std::function<void()> lost);
    ~FocusLoss();
    FocusLoss(const FocusLoss &) = delete;
    FocusLoss &operator=(const FocusLoss &) = delete;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

} // namespace platform
