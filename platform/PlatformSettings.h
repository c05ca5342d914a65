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

// Whether settingsLocation names a file, which the program then guards
// against being something other than a settings file.
bool settingsLocationIsFile();

} // namespace platform
