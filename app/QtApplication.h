#pragma once

#include <QApplication>

// The program's application object: owns the manual-close setting and knows
// where the setting and the shader log live. Reached everywhere through qApp.
class QtApplication : public QApplication
{
    Q_OBJECT

public:
    QtApplication(int &argc, char **argv);
    ~QtApplication() override;

    bool manualClose() const;
    void setManualClose(bool manualClose);
    // Stores the flag; where the store does not take it, the log says so
    // once.
    void saveSettings();
    void loadSettings();
    QString logFilePath() const;
    // Adds a line to the log, after whatever it holds.
    void appendToLog(const QString &line);

    // The executable's file name up to its first dot: "my.saver.scr" gives "my".
    static QString applicationNameFor(const QString &executableName);

private:
    QString m_logFilePath;
    QString m_settingsLocation;
    bool m_manualClose;
    bool m_toldUnsaved;
};

// The one application object, as the program's own type.
inline QtApplication *qtApp()
{
    return static_cast<QtApplication *>(QCoreApplication::instance());
}
