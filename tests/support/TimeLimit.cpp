#include "tests/support/TimeLimit.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ADDRESS_SANITIZER
#endif
#endif

namespace TimeLimit {

namespace {

#ifdef KELVANE_ADDRESS_SANITIZER
constexpr int slowdown = 8;
#else
constexpr int slowdown = 1;
#endif

} // namespace

int start()
{
    return scaled(30000);
}

int frame()
{
    return scaled(10000);
}

int window()
{
    return scaled(10000);
}

int end()
{
    return scaled(10000);
}

int endAfterSignal()
{
    return scaled(3000);
}

int endAfterHostGone()
{
    return scaled(1500);
}

int helperProgram()
{
    return scaled(30000);
}

int packaging()
{
    return scaled(300000);
}

int resumeWhenSeen()
{
    return scaled(1000);
}

int inputHandled()
{
    return scaled(3000);
}

int quiet()
{
    return scaled(1500);
}

int startUnderWine()
{
    return scaled(60000);
}

int scaled(int milliseconds)
{
    return milliseconds * slowdown;
}

} // namespace TimeLimit
