#include "app/QtApplication.h"

#include "platform/PlatformSettings.h"

namespace {
const QString manualCloseKey = QStringLiteral("ManualClose");
}

QtApplication::QtApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_manualClose(false)
{
    // Qt keeps every dot of the file name on Unix; the name is cut at the
    // first one everywhere so that a renamed copy behaves the same on all
    // platforms.
    setApplicationName(applicationNameFor(applicationName()));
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
    platform::writeFlag(m_settingsLocation, manualCloseKey, m_manualClose);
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
