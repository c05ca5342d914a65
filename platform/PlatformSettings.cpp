/*
 * Turns values handed in by the caller into settings paths, flags and state directories, without
 * reading the environment, the disk or any shared state.
 */
#include "platform/PlatformSettings.h"

#include <QDir>
#include <QVariant>

namespace platform {

QString settingsFile(const QString &configDirectory, const QString &applicationName)
{
    return QStringLiteral("%1/%2.conf").arg(configDirectory, applicationName);
}

bool flagFromValue(const QVariant &value, bool defaultValue)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A negative number wraps to a large unsigned one, so -1 counts as true.
        return value.toULongLong() != 0;
    case QMetaType::QString:
        break;
    // An invalid QVariant, as for a key never stored, also ends here.
    default:
        return defaultValue;
    }
    const QString text = value.toString();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    // Text is not trimmed: " true" or "yes" gives defaultValue.
    return defaultValue;
}

QString stateDirectory(const QString &stateHome, const QString &home)
{
    // A relative path is to be ignored, as if the variable were not set.
    if (QDir::isAbsolutePath(stateHome))
        return QDir::cleanPath(stateHome);
    // An empty stateHome is not absolute, so it comes here too; cleanPath makes "/home/user/" give
    // "/home/user/.local/state".
    return QDir::cleanPath(home + QStringLiteral("/.local/state"));
}

} // namespace platform
