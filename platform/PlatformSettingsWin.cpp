#include "platform/PlatformSettings.h"

#include <QSettings>

namespace platform {

QString settingsLocation(const QString &applicationName)
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\%1").arg(applicationName);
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
