#pragma once

#include <QString>

namespace platform {

// The running executable's path as the user named it; the application name
// is taken from its file name. On Windows it is the long form even when the
// program was started through its short 8.3 path, as the screensaver host
// starts the current screensaver; elsewhere it is the path the program was
// started by (argv[0]), as the toolkit takes its name from it.
QString executablePath();

// The long form of the path of an existing file, with forward slashes: on
// Windows "C:/PROGRA~1/KELVANE/MY_S~4ZN.SCR" gives
// "C:/Program Files/Kelvane/My Saver.scr"; the path itself where it has no
// other form or the file cannot be found.
QString longPath(const QString &path);

// Whether the program answers --help and --version, as every program of the
// system does (Unix), or follows the screensaver rule alone (Windows).
extern const bool answersUnixQuestions;

} // namespace platform
