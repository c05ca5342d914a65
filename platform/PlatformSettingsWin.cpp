#include "platform/PlatformSettings.h"

#include "platform/PlatformProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <windows.h>

#include <vector>

namespace platform {

namespace {

const QString currentUser = QStringLiteral("HKEY_CURRENT_USER\\");

// Whether the value is there as text or a number, the forms of a setting.
// QSettings opens a key for writing even to read it, which creates the key
// on a machine where the program never ran; and it takes binary data or a
// list for a text, which would read as some value whatever it holds.
// Neither is ours.
bool holdsSetting(const QString &location, const QString &key)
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

namespace {

// Whether this user may create files in directory, as its access rights say.
// Asked of the rights rather than found out by writing, so that nothing is
// left behind; anything that cannot be asked counts as no.
bool userMayAddFilesTo(const QString &directory)
{
    const std::wstring path = QDir::toNativeSeparators(directory).toStdWString();
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityW(path.c_str(), parts, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size);
    if (size == 0 || !GetFileSecurityW(path.c_str(), parts, descriptor.data(), size, &size))
        return false;
    // AccessCheck asks with an impersonation token.
    HANDLE processToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &processToken))
        return false;
    HANDLE token = nullptr;
    const BOOL duplicated = DuplicateToken(processToken, SecurityImpersonation, &token);
    CloseHandle(processToken);
    if (!duplicated)
        return false;
    GENERIC_MAPPING mapping = { FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS };
    PRIVILEGE_SET privileges = {};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    const BOOL checked = AccessCheck(descriptor.data(), token, FILE_ADD_FILE, &mapping, &privileges, &privilegesSize,
                                     &granted, &allowed);
    CloseHandle(token);
    return checked && allowed;
}

} // namespace

QString logLocation(const QString &applicationName)
{
    const QString executableDirectory = QFileInfo(executablePath()).absolutePath();
    // An installed copy under Program Files gives a normal user no right to
    // write beside it; the log then goes to the user's local application data.
    const QString directory =
        userMayAddFilesTo(executableDirectory)
            ? executableDirectory
            : QStringLiteral("%1/%2").arg(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                          applicationName);
    // One pass of arg(): a "%1" inside the directory is not expanded again.
    return QStringLiteral("%1/%2.log").arg(directory, applicationName);
}

void prepareLogDirectory(const QString &logFile)
{
    QDir().mkpath(QFileInfo(logFile).absolutePath());
}

QVariantMap readValues(const QString &location, const QStringList &keys)
{
    QStringList held;
    for (const QString &key : keys) {
        if (holdsSetting(location, key))
            held << key;
    }
    QVariantMap values;
    if (held.isEmpty())
        return values;
    const QSettings settings(location, QSettings::NativeFormat);
    for (const QString &key : held)
        values.insert(key, settings.value(key));
    return values;
}

bool writeValues(const QString &location, const QMap<QString, QString> &values)
{
    QSettings settings(location, QSettings::NativeFormat);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings.setValue(value.key(), value.value());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace platform
