#include "platform/PlatformSettings.h"

#include <QCoreApplication>
#include <QSettings>

#include <windows.h>

namespace platform {

namespace {

const QString currentUser = QStringLiteral("HKEY_CURRENT_USER\\");

// Whether the value is there in a form that QSettings reads as a flag.
// QSettings opens a key for writing even to read it, which creates the key
// on a machine where the program never ran; and it takes binary data or a
// list for a text that is true whatever it holds. Neither is ours.
bool holdsFlag(const QString &location, const QString &key)
{
    if (!location.startsWith(currentUser, Qt::CaseInsensitive))
        return true;
    const std::wstring subKey = location.mid(currentUser.size()).toStdWString();
    const std::wstring value = key.toStdWString();
    DWORD type = REG_NONE;
    if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), value.c_str(), RRF_RT_ANY, &type, nullptr, nullptr)
        != ERROR_SUCCESS) {
        return false;
    }
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_DWORD || type == REG_QWORD;
}

} // namespace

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
    if (!holdsFlag(location, key))
        return defaultValue;
    const QSettings settings(location, QSettings::NativeFormat);
    return flagFromValue(settings.value(key), defaultValue);
}

void writeFlag(const QString &location, const QString &key, bool value)
{
    QSettings settings(location, QSettings::NativeFormat);
    settings.setValue(key, value);
}

} // namespace platform
