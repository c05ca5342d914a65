#include "app/QtApplication.h"

#include "platform/PlatformSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cstdio>

namespace {

const QString manualCloseKey = QStringLiteral("ManualClose");

void writeManualClose(const QString &location, bool manualClose)
{
    QSettings settings(location, QSettings::NativeFormat);
    settings.setValue(manualCloseKey, manualClose);
}

// Only a regular file, or none yet, can be the settings store: opening a
// FIFO would block the start for ever, and a save would replace a device,
// or whatever else stands there, with a settings file.
bool isUsableFile(const QString &path)
{
    const QFileInfo file(path);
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
bool isWhole(const QString &path, bool manualClose, const QStringList &keysBefore)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.readAll().endsWith('\n'))
        return false;
    const QSettings settings(path, QSettings::NativeFormat);
    if (!settings.contains(manualCloseKey) || settings.value(manualCloseKey).toBool() != manualClose)
        return false;
    // Compared as listed: contains() does not find every key that a
    // malformed file yields.
    const QStringList keys = settings.allKeys();
    for (const QString &key : keysBefore) {
        if (!keys.contains(key))
            return false;
    }
    return true;
}

} // namespace

QtApplication::QtApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_manualClose(false)
{
    // Qt keeps every dot of the file name on Unix; the name is cut at the
    // first one everywhere so that a renamed copy behaves the same on all
    // platforms.
    setApplicationName(applicationNameFor(applicationName()));
    // One pass of arg(): a "%1" inside the directory is not expanded again.
    m_logFilePath = QStringLiteral("%1/%2.log").arg(applicationDirPath(), applicationName());
    m_settingsLocation = platform::settingsLocation(applicationName());
    setObjectName(QStringLiteral("QtApplication"));
    loadSettings();
}

QtApplication::~QtApplication() = default;

bool QtApplication::manualClose() const
{
    return m_manualClose;
}

void QtApplication::setManualClose(bool manualClose)
{
    m_manualClose = manualClose;
}

void QtApplication::saveSettings()
{
    if (!platform::settingsLocationIsFile()) {
        writeManualClose(m_settingsLocation, m_manualClose);
        return;
    }
    const QFileInfo store(m_settingsLocation);
    if (!isUsableFile(m_settingsLocation) || (store.exists() && !store.isWritable()))
        return;
    // QSettings writes a new file and renames it over the old one, but Qt 5
    // renames it even when its last write failed (a full disk, a quota), which
    // leaves an empty or cut-off file in place of a good one. The old file is
    // therefore kept aside until the new one has been read back whole.
    if (!store.exists()) {
        writeManualClose(m_settingsLocation, m_manualClose);
        if (QFileInfo::exists(m_settingsLocation) && !isWhole(m_settingsLocation, m_manualClose, {}))
            QFile::remove(m_settingsLocation);
        return;
    }
    // A link to the file is followed, as QSettings follows it.
    const QString file = store.canonicalFilePath();
    const QStringList keysBefore = QSettings(file, QSettings::NativeFormat).allKeys();
    const QString keptFile = copyBeside(file);
    if (keptFile.isEmpty())
        return;
    writeManualClose(file, m_manualClose);
    if (isWhole(file, m_manualClose, keysBefore))
        QFile::remove(keptFile);
    else
        std::rename(QFile::encodeName(keptFile).constData(), QFile::encodeName(file).constData());
}

void QtApplication::loadSettings()
{
    if (platform::settingsLocationIsFile() && !isUsableFile(m_settingsLocation))
        return;
    const QSettings settings(m_settingsLocation, QSettings::NativeFormat);
    m_manualClose = settings.value(manualCloseKey, m_manualClose).toBool();
}

QString QtApplication::logFilePath() const
{
    return m_logFilePath;
}

QString QtApplication::applicationNameFor(const QString &executableName)
{
    return executableName.section(QLatin1Char('.'), 0, 0);
}
