#include "platform/PlatformProgram.h"

#include <QCoreApplication>

namespace platform {

QString executablePath()
{
    return QCoreApplication::arguments().value(0);
}

} // namespace platform
