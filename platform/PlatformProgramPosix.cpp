#include "platform/PlatformProgram.h"

#include <QCoreApplication>

namespace platform {

QString executablePath()
{
    return QCoreApplication::arguments().value(0);
}

QString longPath(const QString &path)
{
    // POSIX file systems keep one name per file.
    return path;
}

const bool answersUnixQuestions = true;

} // namespace platform
