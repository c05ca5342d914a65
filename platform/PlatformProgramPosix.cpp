#include "platform/PlatformProgram.h"

#include <QCoreApplication>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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

SilencedStandardError::SilencedStandardError()
    : m_saved(-1)
{
    std::fflush(stderr);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere < 0)
        return;
    m_saved = dup(2);
    if (m_saved >= 0 && dup2(nowhere, 2) < 0) {
        close(m_saved);
        m_saved = -1;
    }
    close(nowhere);
}

SilencedStandardError::~SilencedStandardError()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
}

const bool answersUnixQuestions = true;

} // namespace platform
