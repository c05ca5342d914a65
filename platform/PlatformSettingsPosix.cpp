#include "platform/PlatformSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>
#include <sys/stat.h>

namespace platform {

namespace {

// Only a regular file, or none yet, can be the settings store: opening a
// FIFO would block the start for ever, and a save would replace a device,
// or whatever else stands there, with a settings file.
bool isUsableFile(const QFileInfo &file)
{
    return !file.exists() || file.isFile();
}

// A copy of the file beside it; empty when none could be made.
QString copyBeside(const QString &path)
{
    QFile original(path);
    QTemporaryFile copy(path + QStringLiteral(".XXXXXX"));
    if (!original.open(QIODevice::ReadOnly) || !copy.open())
        return QString();
    const QByteArray content = original.readAll();
    if (copy.write(content) != content.size() || !copy.flush() || !copy.setPermissions(original.permissions()))
        return QString();
    copy.setAutoRemove(false);
    return copy.fileName();
}

// Whether the file was written to its end: it ends with a line, as every
// file that QSettings writes does, holds the flag and lost no key.
bool isWhole(const QString &path, const QString &key, bool value, const QStringList &keysBefore)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.readAll().endsWith('\n'))
        return false;
    const QSettings settings(path, QSettings::NativeFormat);
    if (!settings.contains(key) || settings.value(key).toBool() != value)
        return false;
    // Compared as listed: contains() does not find every key that a
    // malformed file yields.
    const QStringList keys = settings.allKeys();
    for (const QString &before : keysBefore) {
        if (!keys.contains(before))
            return false;
    }
    return true;
}

void setFlag(const QString &location, const QString &key, bool value)
{
    QSettings settings(location, QSettings::NativeFormat);
    settings.setValue(key, value);
}

} // namespace

QString settingsLocation(const QString &applicationName)
{
    return settingsFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                        applicationName);
}

QString logLocation(const QString &applicationName)
{
    return QStringLiteral("%1/%2.log").arg(stateDirectory(qEnvironmentVariable("XDG_STATE_HOME"), QDir::homePath()),
                                          applicationName);
}

void prepareLogDirectory(const QString &logFile)
{
    const QFileInfo directory(QFileInfo(logFile).absolutePath());
    if (directory.exists())
        return;
    // Parents with the usual permissions; the log's own directory private
    // from the moment it exists.
    QDir().mkpath(directory.absolutePath());
    ::mkdir(QFile::encodeName(directory.absoluteFilePath()).constData(), 0700);
}

bool readFlag(const QString &location, const QString &key, bool defaultValue)
{
    if (!isUsableFile(QFileInfo(location)))
        return defaultValue;
    const QSettings settings(location, QSettings::NativeFormat);
    return settings.value(key, defaultValue).toBool();
}

void writeFlag(const QString &location, const QString &key, bool value)
{
    const QFileInfo store(location);
    if (!isUsableFile(store) || (store.exists() && !store.isWritable()))
        return;
    // QSettings writes a new file and renames it over the old one, but Qt 5
    // renames it even when its last write failed (a full disk, a quota), which
    // leaves an empty or cut-off file in place of a good one. The old file is
    // therefore kept aside until the new one has been read back whole. A link
    // to the file is followed, as QSettings follows it.
    const QString file = store.exists() ? store.canonicalFilePath() : location;
    const QStringList keysBefore = QSettings(file, QSettings::NativeFormat).allKeys();
    const QString keptFile = store.exists() ? copyBeside(file) : QString();
    if (store.exists() && keptFile.isEmpty())
        return;
    setFlag(file, key, value);
    if (isWhole(file, key, value, keysBefore)) {
        if (!keptFile.isEmpty())
            QFile::remove(keptFile);
    } else if (!keptFile.isEmpty()) {
        std::rename(QFile::encodeName(keptFile).constData(), QFile::encodeName(file).constData());
    } else {
        QFile::remove(file);
    }
}

} // namespace platform
