#include "app/QtApplication.h"

#include "app/QtLog.h"
#include "platform/PlatformProgram.h"
#include "platform/PlatformSettings.h"

#include <QFileInfo>

#include <optional>

namespace {

const QString manualCloseKey = QStringLiteral("ManualClose");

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

} // namespace

QtApplication::QtApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_manualClose(false)
    , m_toldUnsaved(false)
    , m_log(nullptr)
{
    // Qt keeps every dot of the file name on Unix and takes the short 8.3
    // form on Windows when the program was started by it; the name comes
    // from the long form and is cut at the first dot everywhere, so that a
    // renamed copy behaves the same however it was started.
    const QString executable = QFileInfo(platform::executablePath()).fileName();
    setApplicationName(applicationNameFor(executable.isEmpty() ? applicationName() : executable));
    m_log = new QtLog(platform::logLocation(applicationName()), this);
    m_settingsLocation = platform::settingsLocation(applicationName());
    setObjectName(QStringLiteral("QtApplication"));
    loadSettings();
}

QtApplication::~QtApplication()
{
    delete m_log;
}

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

bool QtApplication::saveSettings()
{
    const QMap<QString, QString> current = storedTexts();
    QMap<QString, QString> changed;
    for (auto value = current.cbegin(); value != current.cend(); ++value) {
        if (m_stored.value(value.key()) != value.value())
            changed.insert(value.key(), value.value());
    }
    // Nothing changed: the store keeps what it holds, even what another
    // program wrote there since.
    if (changed.isEmpty())
        return true;
    // A store that takes nothing (a file the toolkit cannot read back, no
    // file in the file's place, a full disk) would lose the settings without
    // a word.
    if (platform::writeValues(m_settingsLocation, changed)) {
        m_stored = current;
        return true;
    }
    if (!m_toldUnsaved) {
        m_toldUnsaved = true;
        QtLog::write(QStringLiteral("The settings could not be saved in %1: it is no settings file that can be written whole.")
                         .arg(m_settingsLocation));
    }
    return false;
}

void QtApplication::loadSettings()
{
    const QVariantMap stored = platform::readValues(m_settingsLocation, QtRainSettings::keys() << manualCloseKey);
    m_manualClose = platform::flagFromValue(stored.value(manualCloseKey), m_manualClose);
    QStringList problems;
    m_rainSettings = rainSettingsFrom(stored, &problems);
    // As read: a value it does not hold, or holds in a form not taken,
    // is its default, and is written only once it is changed.
    m_stored = storedTexts();
    // Once here, at the start, never again while the picture runs.
    for (const QString &problem : qAsConst(problems))
        QtLog::write(problem);
}

QString QtApplication::logFilePath() const
{
    return m_log->path();
}

QMap<QString, QString> QtApplication::storedTexts() const
{
    QMap<QString, QString> texts = m_rainSettings.texts();
    texts.insert(manualCloseKey, QtRainSettings::flagText(m_manualClose));
    return texts;
}

QString QtApplication::applicationNameFor(const QString &executableName)
{
    return executableName.section(QLatin1Char('.'), 0, 0);
}

QtRainSettings QtApplication::rainSettingsFrom(const QVariantMap &stored, QStringList *problems)
{
    QMap<QString, QString> texts;
    QStringList refused;
    for (const QString &key : QtRainSettings::keys()) {
        const auto value = stored.constFind(key);
        if (value == stored.cend())
            continue;
        const std::optional<QString> text = textOf(*value);
        if (text)
            texts.insert(key, *text);
        else
            refused << key;
    }
    const QtRainSettings settings = QtRainSettings::fromTexts(texts, &refused);
    const QMap<QString, QString> defaults = QtRainSettings().texts();
    for (const QString &key : QtRainSettings::keys()) {
        if (!refused.contains(key))
            continue;
        const QString shown = texts.contains(key) ? QStringLiteral("\"%1\"").arg(texts.value(key))
                                                  : QStringLiteral("of the wrong type");
        const QString defaultText = defaults.value(key).isEmpty() ? QStringLiteral("(none)") : defaults.value(key);
        problems->append(QStringLiteral("The setting %1 %2 is not %3; the default %4 is used.")
                             .arg(key, shown, QtRainSettings::expectedText(key), defaultText));
    }
    return settings;
}
