#include "platform/PlatformShutdown.h"

namespace platform {

// Windows asks a GUI program to end through its windows, which the toolkit answers itself.
struct ShutdownRequests::Private
{
};

ShutdownRequests::ShutdownRequests(std::function<void()>)
    : m_private(new Private)
{
}

ShutdownRequests::~ShutdownRequests() = default;

} // namespace platform
