#include "platform/PlatformSettings.h"

namespace platform {

QString settingsFile(const QString &configDirectory, const QString &applicationName)
{
    return QStringLiteral("%1/%2.conf").arg(configDirectory, applicationName);
}

} // namespace platform
