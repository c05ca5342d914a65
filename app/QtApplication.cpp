#include "app/QtApplication.h"

#include "platform/PlatformProgram.h"
#include "platform/PlatformSettings.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

const QString manualCloseKey = QStringLiteral("ManualClose");
const QString headColorKey = QStringLiteral("HeadColor");
const QString tailColorKey = QStringLiteral("TailColor");
const QString speedKey = QStringLiteral("Speed");
const QString frameRateKey = QStringLiteral("FrameRate");
const QString backgroundKey = QStringLiteral("Background");

// A stored value as text: the registry keeps numbers as numbers. Anything
// else (a list, which a settings file makes of text with a comma in it) is
// no setting's form.
std::optional<QString> textOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    default:
        return std::nullopt;
    }
}

// Reads one stored value into field with parse, which gives nothing for a
// value it does not take; the field keeps its default then, and problems
// say why. A key not stored at all is no problem.
template<typename T, typename Parse>
void take(const QVariantMap &stored, const QString &key, const QString &expected, Parse parse, T *field,
          const QString &defaultText, QStringList *problems)
{
    const auto value = stored.constFind(key);
    if (value == stored.cend())
        return;
    const std::optional<QString> text = textOf(*value);
    const std::optional<T> parsed = text ? parse(*text) : std::nullopt;
    if (parsed) {
        *field = *parsed;
        return;
    }
    const QString shown = text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("of the wrong type");
    problems->append(QStringLiteral("The setting %1 %2 is not %3; the default %4 is used.")
                         .arg(key, shown, expected, defaultText));
}

} // namespace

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

QtRainSettings QtApplication::rainSettings() const
{
    return m_rainSettings;
}

void QtApplication::setRainSettings(const QtRainSettings &settings)
{
    m_rainSettings = settings;
}

void QtApplication::saveSettings()
{
    QMap<QString, QString> values = storedRainSettings(m_rainSettings);
    values.insert(manualCloseKey, m_manualClose ? QStringLiteral("true") : QStringLiteral("false"));
    // A store that takes nothing (a file the toolkit cannot read back, no
    // file in the file's place, a full disk) would lose the settings without
    // a word.
    if (platform::writeValues(m_settingsLocation, values) || m_toldUnsaved)
        return;
    m_toldUnsaved = true;
    appendToLog(QStringLiteral("The settings could not be saved in %1: it is no settings file that can be written whole.")
            .arg(m_settingsLocation));
}

void QtApplication::loadSettings()
{
    const QVariantMap stored = platform::readValues(m_settingsLocation, rainSettingsKeys() << manualCloseKey);
    m_manualClose = platform::flagFromValue(stored.value(manualCloseKey), m_manualClose);
    QStringList problems;
    m_rainSettings = rainSettingsFrom(stored, &problems);
    // Once here, at the start, never again while the picture runs.
    for (const QString &problem : qAsConst(problems))
        appendToLog(problem);
}

QString QtApplication::logFilePath() const
{
    return m_logFilePath;
}

void QtApplication::appendToLog(const QString &line)
{
    platform::prepareLogDirectory(m_logFilePath);
    QFile file(m_logFilePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + QLatin1Char('\n')).toUtf8());
}

QString QtApplication::applicationNameFor(const QString &executableName)
{
    return executableName.section(QLatin1Char('.'), 0, 0);
}

QtRainSettings QtApplication::rainSettingsFrom(const QVariantMap &stored, QStringList *problems)
{
    QtRainSettings settings;
    const QString colorForm = QStringLiteral("a colour #rrggbb");
    const QString speedRange = QStringLiteral("a speed from %1 to %2")
                                   .arg(QtRainSettings::speedText(QtRainSettings::minimumSpeed),
                                        QtRainSettings::speedText(QtRainSettings::maximumSpeed));
    const QString frameRateRange = QStringLiteral("a frame rate from %1 to %2 or \"%3\"")
                                       .arg(QtRainSettings::minimumFrameRate)
                                       .arg(QtRainSettings::maximumFrameRate)
                                       .arg(QtRainSettings::displayRateText);
    const auto color = [](const QVector3D &defaultColor) {
        return [defaultColor](const QString &text) { return QtRainSettings::colorFromText(text, defaultColor); };
    };
    take(stored, headColorKey, colorForm, color(QtRainSettings::defaultHeadColor()), &settings.headColor,
         QtRainSettings::colorText(settings.headColor), problems);
    take(stored, tailColorKey, colorForm, color(QtRainSettings::defaultTailColor()), &settings.tailColor,
         QtRainSettings::colorText(settings.tailColor), problems);
    take(stored, speedKey, speedRange, &QtRainSettings::speedFromText, &settings.speed,
         QtRainSettings::speedText(settings.speed), problems);
    take(stored, frameRateKey, frameRateRange, &QtRainSettings::frameRateFromText,
         &settings.frameRate, QtRainSettings::frameRateText(settings.frameRate), problems);
    // Any path is taken: whether it holds a picture is found where it is drawn.
    take(stored, backgroundKey, QStringLiteral("a file name"), [](const QString &text) { return std::optional<QString>(text); },
         &settings.background, QStringLiteral("(none)"), problems);
    return settings;
}

QMap<QString, QString> QtApplication::storedRainSettings(const QtRainSettings &settings)
{
    return {
        { headColorKey, QtRainSettings::colorText(settings.headColor) },
        { tailColorKey, QtRainSettings::colorText(settings.tailColor) },
        { speedKey, QtRainSettings::speedText(settings.speed) },
        { frameRateKey, QtRainSettings::frameRateText(settings.frameRate) },
        { backgroundKey, settings.background },
    };
}

QStringList QtApplication::rainSettingsKeys()
{
    return { headColorKey, tailColorKey, speedKey, frameRateKey, backgroundKey };
}
