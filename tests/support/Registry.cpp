/*
 * Reads, writes, lists and deletes keys and values below HKEY_CURRENT_USER. Each function opens
 * what it needs and closes it before it returns, so no handle or state outlasts a call. Failures
 * come back as false, an empty list or a Value that does not exist, without the Win32 error code.
 */
#include "tests/support/Registry.h"

#include <string>

namespace Registry {

Value value(const QString &key, const QString &name)
{
    const std::wstring path = key.toStdWString();
    const std::wstring valueName = name.toStdWString();
    wchar_t data[256] = {};
    // One character is held back from the size, so the zeroed buffer stays terminated whatever is
    // read: 510 of its 512 bytes are offered.
    DWORD size = sizeof data - sizeof(wchar_t);
    Value result;
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(), RRF_RT_ANY, &result.type, data, &size)
        != ERROR_SUCCESS) {
        // A fresh Value, so that nothing the failed call may have put into type gets out. A value
        // larger than the buffer ends here too.
        return Value();
    }
    result.exists = true;
    // size now holds the bytes read. For text that includes the terminator: "ab" gives 6 bytes.
    result.data = QByteArray(reinterpret_cast<const char *>(data), int(size));
    if (result.type == REG_SZ)
        result.text = QString::fromWCharArray(data);
    return result;
}

bool setValue(const QString &key, const QString &name, DWORD type, const QByteArray &data)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.toStdWString().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                        nullptr)
        != ERROR_SUCCESS) {
        return false;
    }
    // The bytes go in as given, so for REG_SZ the caller passes UTF-16 text with its terminator.
    const LONG written = RegSetValueExW(handle, name.toStdWString().c_str(), 0, type,
                                        reinterpret_cast<const BYTE *>(data.constData()), DWORD(data.size()));
    RegCloseKey(handle);
    return written == ERROR_SUCCESS;
}

bool keyExists(const QString &key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.toStdWString().c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

QStringList subkeys(const QString &key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.toStdWString().c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return {};
    QStringList names;
    for (DWORD index = 0;; ++index) {
        // A key's name is at most 255 characters.
        wchar_t name[256];
        // Set anew in each round: the call takes the room in the buffer from it and puts the
        // length of the name, without terminator, in its place.
        DWORD length = 256;
        if (RegEnumKeyExW(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names << QString::fromWCharArray(name, int(length));
    }
    RegCloseKey(handle);
    return names;
}

bool deleteKey(const QString &key)
{
    // Takes the keys below along with it. A key that is not there gives false.
    return RegDeleteTreeW(HKEY_CURRENT_USER, key.toStdWString().c_str()) == ERROR_SUCCESS;
}

} // namespace Registry
