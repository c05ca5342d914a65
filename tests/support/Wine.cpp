/*
 * Detects Wine by wine_get_version, which its ntdll exports and Windows' does not.
 */
#include "tests/support/Wine.h"

#include <QLibrary>

namespace Wine {

bool running()
{
#ifdef Q_OS_WIN
    return QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace Wine
