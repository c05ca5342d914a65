#pragma once

#include <functional>
#include <memory>

namespace platform {

// Turns the operating system's requests to end the program from outside
// (SIGTERM and SIGINT on POSIX) into a call from the event loop, so that a
// daemon or a terminal ending the program still gets the normal teardown
// (and the settings dialog still stores the flag). The system's default
// actions return when this object goes.
class ShutdownRequests
{
public:
    // requested is called from the thread's event loop when a request
    // arrives; the request also gives the default action back, so that a
    // second one still ends a hung teardown.
    explicit ShutdownRequests(std::function<void()> requested);
    ~ShutdownRequests();
    ShutdownRequests(const ShutdownRequests &) = delete;
    ShutdownRequests &operator=(const ShutdownRequests &) = delete;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

} // namespace platform
