#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#ifndef Q_OS_WIN
#include <QTemporaryDir>
#endif

// What the store holds for one program, byte for byte as the system keeps
// it: the whole settings file on Linux; one value, ManualClose unless
// another is named, its registry type and data, on Windows.
struct StoredSetting
{
#ifdef Q_OS_WIN
    quint32 type = 0;
#endif
    QByteArray data;
#ifdef Q_OS_WIN
    // The value's name; not compared.
    QString key = QStringLiteral("ManualClose");
#endif
};

bool operator==(const StoredSetting &a, const StoredSetting &b);
// For QCOMPARE's message.
char *toString(const StoredSetting &stored);

Q_DECLARE_METATYPE(StoredSetting)

// The store of the programs' settings, seen from outside and worked without
// the toolkit's settings class, so that tests see what the system holds:
// on Linux a private config directory, which the programs are pointed to
// through the environment; on Windows the current user's part of the
// registry. A store is named after the program's application name.
class SettingsStore
{
public:
    SettingsStore();
    // Removes what was added to the registry since; a private directory goes anyway.
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    bool isValid() const;
    // The system's environment with what makes a program use this store.
    QProcessEnvironment environment() const;

    // Where the store of name lives: its file, or its registry key.
    QString location(const QString &name) const;
    // The locations of the stores made since this view was, sorted.
    QStringList added() const;

    // Empty data when there is none. On Windows the ManualClose value, or
    // the value key; on Linux the whole file, or the file's line of key
    // alone, as text() gives it.
    StoredSetting read(const QString &name) const;
    StoredSetting read(const QString &name, const QString &key) const;
    // Replaces what is stored; on Windows only the value stored names.
    bool write(const QString &name, const StoredSetting &stored) const;
    // ManualClose, or key, stored as text, in this system's form: on Linux a
    // file with that one key.
    static StoredSetting text(const QString &value);
    static StoredSetting text(const QString &key, const QString &value);

private:
    QStringList locations() const;

#ifndef Q_OS_WIN
    QTemporaryDir m_directory;
#endif
    QStringList m_before;
};
