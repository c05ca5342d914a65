/*
 * Keeps each program's settings as a .conf file in a temporary directory and reads and writes them
 * as raw bytes. location() maps a name to its path, environment() points a child process at the
 * directory through XDG_CONFIG_HOME, and text() builds the bytes of a file with one key, so that a
 * test can compare them with what read() returns.
 */
#include "tests/support/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

bool operator==(const StoredSetting &a, const StoredSetting &b)
{
    return a.data == b.data;
}

char *toString(const StoredSetting &stored)
{
    return QTest::toString(stored.data);
}

// m_directory is declared before m_before, so the directory already exists when locations() lists
// it here.
SettingsStore::SettingsStore()
    : m_before(locations())
{
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::isValid() const
{
    return m_directory.isValid();
}

QProcessEnvironment SettingsStore::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_directory.path());
    return environment;
}

QString SettingsStore::location(const QString &name) const
{
    return m_directory.filePath(name + QStringLiteral(".conf"));
}

QStringList SettingsStore::locations() const
{
    const QDir directory(m_directory.path());
    QStringList paths;
    for (const QString &entry :
         directory.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        paths << directory.filePath(entry);
    return paths;
}

// The matching line is rebuilt through text(), so the result compares equal to text(key, value).
// The prefix includes the '=', so key Manual does not match the line ManualClose=true.
StoredSetting SettingsStore::read(const QString &name, const QString &key) const
{
    const QByteArray prefix = key.toUtf8() + '=';
    for (const QByteArray &line : read(name).data.split('\n')) {
        if (line.startsWith(prefix))
            return text(key, QString::fromUtf8(line.mid(prefix.size())));
    }
    return {};
}

StoredSetting SettingsStore::read(const QString &name) const
{
    QFile file(location(name));
    return { file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray() };
}

bool SettingsStore::write(const QString &name, const StoredSetting &stored) const
{
    QFile file(location(name));
    return file.open(QIODevice::WriteOnly) && file.write(stored.data) == stored.data.size();
}

StoredSetting SettingsStore::text(const QString &value)
{
    return text(QStringLiteral("ManualClose"), value);
}

StoredSetting SettingsStore::text(const QString &key, const QString &value)
{
    return { "[General]\n" + key.toUtf8() + '=' + value.toUtf8() + '\n' };
}
