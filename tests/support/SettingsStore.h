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
// it: the whole settings file on Linux; the ManualClose value, its registry
// type and data, on Windows.
struct StoredSetting
{
#ifdef Q_OS_WIN
    quint32 type = 0;
#endif
    QByteArray data;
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

    // Empty data when there is none.
    StoredSetting read(const QString &name) const;
    // Replaces what is stored; on Windows only the ManualClose value.
    bool write(const QString &name, const StoredSetting &stored) const;
    // ManualClose stored as text, in this system's form.
    static StoredSetting text(const QString &value);

private:
    QStringList locations() const;

#ifndef Q_OS_WIN
    QTemporaryDir m_directory;
#endif
    QStringList m_before;
};
