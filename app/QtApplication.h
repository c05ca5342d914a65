#pragma once

#include "render/QtRainSettings.h"

#include <QApplication>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

// The program's application object: owns the user's settings (manual close
// and the picture's) and knows where they and the log live. Reached
// everywhere through qApp.
class QtApplication : public QApplication
{
    Q_OBJECT

public:
    QtApplication(int &argc, char **argv);
    ~QtApplication() override;

    bool manualClose() const;
    void setManualClose(bool manualClose);
    // The picture's settings; setting them changes them in memory only.
    QtRainSettings rainSettings() const;
    void setRainSettings(const QtRainSettings &settings);
    // Stores the settings; where the store does not take them, the log says
    // so once.
    void saveSettings();
    void loadSettings();
    QString logFilePath() const;
    // Adds a line to the log, after whatever it holds.
    void appendToLog(const QString &line);

    // The executable's file name up to its first dot: "my.saver.scr" gives "my".
    static QString applicationNameFor(const QString &executableName);

    // The picture's settings from the values a store holds, by key. A value
    // that is there but out of range or malformed gives its default and a
    // line in problems saying so.
    static QtRainSettings rainSettingsFrom(const QVariantMap &stored, QStringList *problems);
    // The picture's settings as the store keeps them, by key.
    static QMap<QString, QString> storedRainSettings(const QtRainSettings &settings);
    // Every key the picture's settings are stored under.
    static QStringList rainSettingsKeys();

private:
    QString m_logFilePath;
    QString m_settingsLocation;
    bool m_manualClose;
    QtRainSettings m_rainSettings;
    bool m_toldUnsaved;
};

// The one application object, as the program's own type.
inline QtApplication *qtApp()
{
    return static_cast<QtApplication *>(QCoreApplication::instance());
}
