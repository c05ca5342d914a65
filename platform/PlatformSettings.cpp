#include "platform/PlatformSettings.h"

#include <QDir>

namespace platform {

QString settingsFile(const QString &configDirectory, const QString &applicationName)
{
    return QStringLiteral("%1/%2.conf").arg(configDirectory, applicationName);
}

QString stateDirectory(const QString &stateHome, const QString &home)
{
    // A relative path is to be ignored, as if the variable were not set.
    if (QDir::isAbsolutePath(stateHome))
        return QDir::cleanPath(stateHome);
    return QDir::cleanPath(home + QStringLiteral("/.local/state"));
}

} // namespace platform
