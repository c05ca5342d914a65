#include "app/QtApplication.h"

#include "platform/PlatformProgram.h"
#include "platform/PlatformSettings.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString manualCloseKey = QStringLiteral("ManualClose");
}

QtApplication::QtApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_manualClose(false)
    , m_toldUnsaved(false)
{
    // Qt keeps every dot of the file name on Unix and takes the short 8.3
    // form on Windows when the program was started by it; the name comes
    // from the long form and is cut at the first dot everywhere, so that a
    // renamed copy behaves the same however it was started.
    const QString executable = QFileInfo(platform::executablePath()).fileName();
    setApplicationName(applicationNameFor(executable.isEmpty() ? applicationName() : executable));
    m_logFilePath = platform::logLocation(applicationName());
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
    // A store that takes nothing (a file the toolkit cannot read back, no
    // file in the file's place, a full disk) would lose the flag without a
    // word.
    if (platform::writeFlag(m_settingsLocation, manualCloseKey, m_manualClose) || m_toldUnsaved)
        return;
    m_toldUnsaved = true;
    appendToLog(QStringLiteral("The setting %1 could not be saved in %2: it is no settings file that can be "
                               "written whole.")
                    .arg(manualCloseKey, m_settingsLocation));
}

void QtApplication::appendToLog(const QString &line)
{
    platform::prepareLogDirectory(m_logFilePath);
    QFile log(m_logFilePath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write((line + QLatin1Char('\n')).toUtf8());
}

void QtApplication::loadSettings()
{
    m_manualClose = platform::readFlag(m_settingsLocation, manualCloseKey, m_manualClose);
}

QString QtApplication::logFilePath() const
{
    return m_logFilePath;
}

QString QtApplication::applicationNameFor(const QString &executableName)
{
    return executableName.section(QLatin1Char('.'), 0, 0);
}
