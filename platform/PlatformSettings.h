#pragma once

#include <QString>

namespace platform {

// The location that QSettings in NativeFormat takes for the settings of an
// application: the registry key on Windows, a file in the user's config
// directory elsewhere.
QString settingsLocation(const QString &applicationName);

// The file-based location for a given config directory; pure, so it can be
// checked against any directory.
QString settingsFile(const QString &configDirectory, const QString &applicationName);

// A flag of the settings at location, or defaultValue when it is not there
// or the location holds something that is no settings store.
bool readFlag(const QString &location, const QString &key, bool defaultValue);

// Stores a flag in the settings at location. Where it cannot be stored
// whole, the store is left as it was; nothing is reported.
void writeFlag(const QString &location, const QString &key, bool value);

} // namespace platform
