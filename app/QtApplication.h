#pragma once

#include "render/QtRainSettings.h"

#include <QApplication>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

class QtLog;

// The program's application object: owns the user's settings (manual close
// and the picture's) and the process's log (QtLog), and knows where they
// live. Reached everywhere through qApp.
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
    // Stores the settings changed since they were loaded or last stored,
    // and only those: every other key stays as the store holds it now,
    // whatever another program or a hand wrote there meanwhile. False when
    // the store did not take them; the log then says so, once.
    bool saveSettings();
    void loadSettings();
    QString logFilePath() const;

    // The executable's file name up to its first dot: "my.saver.scr" gives "my".
    static QString applicationNameFor(const QString &executableName);

    // The picture's settings from the values a store holds, by key (text,
    // or a number from the registry). A value that is there but out of
    // range, malformed or of no setting's type gives its default and a line
    // in problems saying so.
    static QtRainSettings rainSettingsFrom(const QVariantMap &stored, QStringList *problems);

private:
    // Every setting as the store keeps it, by key.
    QMap<QString, QString> storedTexts() const;

    QString m_settingsLocation;
    bool m_manualClose;
    QtRainSettings m_rainSettings;
    // The settings as they were when the store was last read or written,
    // by key: what a save compares with.
    QMap<QString, QString> m_stored;
    bool m_toldUnsaved;
    QtLog *m_log;
};

// The one application object, as the program's own type.
inline QtApplication *qtApp()
{
    return static_cast<QtApplication *>(QCoreApplication::instance());
}
