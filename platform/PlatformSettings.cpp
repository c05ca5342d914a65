#include "platform/PlatformSettings.h"

#include <QStandardPaths>

namespace platform {

QString settingsFile(const QString &configDirectory, const QString &applicationName)
{
    return QStringLiteral("%1/%2.conf").arg(configDirectory, applicationName);
}

QString settingsLocation(const QString &applicationName)
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\%1").arg(applicationName);
#else
    return settingsFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                        applicationName);
#endif
}

bool settingsLocationIsFile()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

} // namespace platform
