/*
 * Gives the waits their base lengths in milliseconds. All but quiet() go through scaled(), which
 * multiplies by KELVANE_SLOWDOWN: with a factor of 3, endAfterSignal() would return 9000 while
 * quiet() stays at 1500.
 */
#include "tests/support/TimeLimit.h"

namespace TimeLimit {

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
    return 1500;
}

int startUnderWine()
{
    return scaled(60000);
}

int scaled(int milliseconds)
{
    // Set by the build, which scales ctest's timeouts alike.
    return milliseconds * KELVANE_SLOWDOWN;
}

} // namespace TimeLimit
