#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The probe of tests/app/appprobe.cpp: the real application object in a
// process of its own, under whatever file name a copy of it has. It prints
// the log-file path, the flag and the picture's settings it loaded; with
// "set 0|1 [Key=text...]" it then sets the flag and the picture's settings,
// given in their stored form, in memory only, with "save" it also saves them.
namespace AppProbe {

struct Run
{
    // Whether it ended by itself in time.
    bool finished = false;
    // -1 when it crashed or did not end.
    int exitCode = -1;
    QString logFilePath;
    bool manualClose = false;
    // The picture's settings in their stored form, by key.
    QMap<QString, QString> rainSettings;
};

// Copies the built probe to path, making its folder; false when that fails.
bool copyTo(const QString &path);
// Runs program, a copy of the probe, in environment; behind wrapper when one
// is given, a command that runs the rest of its command line (prlimit,
// setpriv). A run that does not end in time is killed.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        const QStringList &wrapper = {});

} // namespace AppProbe
