// Starts the real application object and reports what it loaded, so that
// tests can run it under any executable name against real settings files.
//   appprobe            prints the log-file path and the loaded flag
//   appprobe set 0|1    sets the flag in memory only, then exits
//   appprobe save 0|1   sets the flag and saves it
#include "app/QtApplication.h"

#include <QTextStream>

int main(int argc, char *argv[])
{
    QtApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    QTextStream out(stdout);
    out << application.logFilePath() << '\n' << (application.manualClose() ? "true" : "false") << '\n';

    if (arguments.size() == 3) {
        application.setManualClose(arguments.at(2) == QLatin1String("1"));
        if (arguments.at(1) == QLatin1String("save"))
            application.saveSettings();
    }
    return 0;
}
