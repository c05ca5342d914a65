#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

// The location that QSettings in NativeFormat takes for the settings of an
// application: the registry key on Windows, a file in the user's config
// directory elsewhere.
QString settingsLocation(const QString &applicationName);

// The file-based location for a given config directory; pure, so it can be
// checked against any directory.
QString settingsFile(const QString &configDirectory, const QString &applicationName);

// Where the program's diagnostic log goes: on Windows beside the executable
// when the user may write there, else in <name> of the user's local
// application data; elsewhere in the user's state directory, as an
// installed program's own directory is not the user's to write.
QString logLocation(const QString &applicationName);

// The user's state directory by the XDG base-directory rules: stateHome (the
// value of XDG_STATE_HOME) when it is an absolute path, else
// home/.local/state; pure, so it can be checked against any values.
QString stateDirectory(const QString &stateHome, const QString &home);

// Makes the directory that logFile goes into when it is missing (on POSIX
// open to the user alone). Called just before the log is written, so
// nothing is made until there is a failure to report.
void prepareLogDirectory(const QString &logFile);

// A stored value read as a flag. A flag that locks out keyboard and mouse
// turns on only when it says so plainly: text "true" or "1" in any case, or
// a number other than 0 (the registry's own form). Text "false" or "0" and a
// number 0 are false; anything else is defaultValue. Pure, so every stored
// form can be checked.
bool flagFromValue(const QVariant &value, bool defaultValue);

// The values of keys that the settings at location hold, in the forms the
// store gives them (text, or a number from the registry); a key that is not
// there, or held in a form that is no setting's (binary data), is left out,
// and so is every key where the location holds something that is no
// settings store. Reading makes nothing.
QVariantMap readValues(const QString &location, const QStringList &keys);

// Stores the values as text in the settings at location, all at once; false
// when they were not stored. Where they cannot be stored whole, the store is
// left as it was.
bool writeValues(const QString &location, const QMap<QString, QString> &values);

} // namespace platform
