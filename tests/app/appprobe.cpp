// Starts the real application object and reports what it loaded, so that
// tests can run it under any executable name against real settings files.
//   appprobe                          prints the log-file path, the loaded
//                                     flag and the picture's settings as stored
//   appprobe set 0|1 [Key=text...]    sets the flag, and the picture's
//                                     settings given as stored, in memory only
//   appprobe save 0|1 [Key=text...]   sets them and saves
#include "app/QtApplication.h"

#include <QTextStream>

int main(int argc, char *argv[])
{
    QtApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << application.logFilePath() << '\n' << (application.manualClose() ? "true" : "false") << '\n';
    const QMap<QString, QString> stored = application.rainSettings().texts();
    for (auto value = stored.cbegin(); value != stored.cend(); ++value)
        out << value.key() << '=' << value.value() << '\n';

    if (arguments.size() >= 3) {
        application.setManualClose(arguments.at(2) == QLatin1String("1"));
        QVariantMap given;
        for (const QString &argument : arguments.mid(3))
            given.insert(argument.section(QLatin1Char('='), 0, 0), argument.section(QLatin1Char('='), 1));
        QStringList problems;
        application.setRainSettings(QtApplication::rainSettingsFrom(given, &problems));
        if (!problems.isEmpty())
            return 2;
        if (arguments.at(1) == QLatin1String("save"))
            application.saveSettings();
    }
    return 0;
}
