#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <windows.h>

// The current user's part of the registry, worked through Win32 itself
// rather than through the toolkit, so that tests see what Windows holds.
// Keys are paths below HKEY_CURRENT_USER ("Software\\Kelvane").
namespace Registry {

struct Value
{
    bool exists = false;
    DWORD type = REG_NONE;
    // The text of a REG_SZ value; empty for other types.
    QString text;
    // The value's bytes as stored.
    QByteArray data;
};

Value value(const QString &key, const QString &name);
// Creates the key when it is missing.
bool setValue(const QString &key, const QString &name, DWORD type, const QByteArray &data);
bool keyExists(const QString &key);
// The names of the keys directly below key.
QStringList subkeys(const QString &key);
bool deleteKey(const QString &key);

} // namespace Registry
