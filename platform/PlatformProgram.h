#pragma once

#include <QString>

namespace platform {

// The running executable's path as the user named it; the application name
// is taken from its file name. On Windows it is the long form even when the
// program was started through its short 8.3 path, as the screensaver host
// starts the current screensaver; elsewhere it is the path the program was
// started by (argv[0]), as the toolkit takes its name from it.
QString executablePath();

} // namespace platform
