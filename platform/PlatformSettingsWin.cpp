#include "platform/PlatformSettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace platform {

QString settingsLocation(const QString &applicationName)
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\%1").arg(applicationName);
}

QString logLocation(const QString &applicationName)
{
    // One pass of arg(): a "%1" inside the directory is not expanded again.
    return QStringLiteral("%1/%2.log").arg(QCoreApplication::applicationDirPath(), applicationName);
}

void prepareLogDirectory(const QString &)
{
    // The executable's directory is there.
}

bool readFlag(const QString &location, const QString &key, bool defaultValue)
{
    const QSettings settings(location, QSettings::NativeFormat);
    return settings.value(key, defaultValue).toBool();
}

void writeFlag(const QString &location, const QString &key, bool value)
{
    QSettings settings(location, QSettings::NativeFormat);
    settings.setValue(key, value);
}

} // namespace platform
