/*
 * Keeps settings as values under HKEY_CURRENT_USER\Software, with a key for each program name, and
 * reaches them through the Registry helper. The constructor records the keys that exist at first,
 * and the destructor deletes those that added() reports since. Registry calls take paths below the
 * hive, while location() and locations() put the hive in front.
 */
#include "tests/support/SettingsStore.h"

#include "tests/support/Registry.h"

#include <QTest>

namespace {

const QString software = QStringLiteral("Software");
const QString hive = QStringLiteral("HKEY_CURRENT_USER\\");
const QString manualClose = QStringLiteral("ManualClose");

QString key(const QString &name)
{
    return software + QLatin1Char('\\') + name;
}

} // namespace

bool operator==(const StoredSetting &a, const StoredSetting &b)
{
    return a.type == b.type && a.data == b.data;
}

// QTest releases this string with delete[], so it has to be allocated by qstrdup and not point
// into a temporary.
char *toString(const StoredSetting &stored)
{
    return qstrdup(QByteArray("type " + QByteArray::number(stored.type) + ", data " + stored.data.toHex(' '))
                       .constData());
}

SettingsStore::SettingsStore()
    : m_before(locations())
{
}

SettingsStore::~SettingsStore()
{
    // Cuts the hive off again: HKEY_CURRENT_USER\Software\demo becomes Software\demo, the form
    // that key() builds.
    for (const QString &location : added())
        Registry::deleteKey(location.mid(hive.size()));
}

bool SettingsStore::isValid() const
{
    return Registry::keyExists(software);
}

QProcessEnvironment SettingsStore::environment() const
{
    return QProcessEnvironment::systemEnvironment();
}

QString SettingsStore::location(const QString &name) const
{
    return hive + key(name);
}

QStringList SettingsStore::locations() const
{
    QStringList keys;
    for (const QString &name : Registry::subkeys(software))
        keys << location(name);
    keys.sort(Qt::CaseInsensitive);
    return keys;
}

StoredSetting SettingsStore::read(const QString &name) const
{
    return read(name, manualClose);
}

StoredSetting SettingsStore::read(const QString &name, const QString &valueName) const
{
    const Registry::Value value = Registry::value(key(name), valueName);
    return { quint32(value.type), value.data, valueName };
}

bool SettingsStore::write(const QString &name, const StoredSetting &stored) const
{
    return Registry::setValue(key(name), stored.key, DWORD(stored.type), stored.data);
}

StoredSetting SettingsStore::text(const QString &value)
{
    return text(manualClose, value);
}

// The size counts UTF-16 units, not characters: "true" has 4 and its null makes 5, so the data is
// 10 bytes long.
StoredSetting SettingsStore::text(const QString &valueName, const QString &value)
{
    // UTF-16 with its terminating null, as a REG_SZ value holds it.
    return { REG_SZ, QByteArray(reinterpret_cast<const char *>(value.utf16()), (value.size() + 1) * 2), valueName };
}
